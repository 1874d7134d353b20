# The command channel's document scripts are plain .js files in
# src/app/channel/document_scripts/, run in the order that running_order.txt there
# lists them, one file name a line; the page's tests read the same list. This
# file compiles them into app/ as a generated C++ source, regenerated whenever
# one of them changes.
#
# Included from host/CMakeLists.txt it sets up the generation; run with
# `cmake -P` it is the generator itself, writing OUTPUT from SCRIPTS.

if(CMAKE_SCRIPT_MODE_FILE)
  # Appends `file` to `text` as the constant `<name>_js`: every byte as a \x
  # escape, 32 to a line; an escape followed by another escape can never
  # swallow the next character.
  function(embed_script file name)
    file(READ "${file}" hex HEX)
    string(LENGTH "${hex}" hex_length)
    set(lines "")
    set(offset 0)
    while(offset LESS hex_length)
      string(SUBSTRING "${hex}" ${offset} 64 chunk)
      string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" chunk "${chunk}")
      string(APPEND lines "\n    \"${chunk}\"")
      math(EXPR offset "${offset} + 64")
    endwhile()
    if(lines STREQUAL "")
      set(lines "\n    \"\"")
    endif()
    string(APPEND text "constexpr char ${name}_js[] =${lines};\n\n")
    set(text "${text}" PARENT_SCOPE)
  endfunction()

  set(text "// Generated from the document scripts by document_scripts.cmake; do not edit.\n")
  string(APPEND text "#include \"app/channel/document_script_sources.hpp\"\n\n#include <array>\n\n")
  string(APPEND text "namespace velmora::app {\n")
  string(APPEND text "namespace {\n\n")
  set(names "")
  foreach(script IN LISTS SCRIPTS)
    get_filename_component(name "${script}" NAME_WE)
    embed_script("${script}" "${name}")
    list(APPEND names "${name}")
  endforeach()
  embed_script("${MAP_FORM}" map_form_fragment)
  list(LENGTH names count)
  string(APPEND text "constexpr std::array<std::string_view, ${count}> sources = {")
  set(separator "")
  foreach(name IN LISTS names)
    string(APPEND text "${separator}\n    std::string_view(${name}_js, sizeof ${name}_js - 1)")
    set(separator ",")
  endforeach()
  string(APPEND text "};\n\n}  // namespace\n\n")
  string(APPEND text "std::span<const std::string_view> document_script_sources() { return sources; }\n\n")
  string(APPEND text "std::string_view map_form_source() {\n")
  string(APPEND text "  return std::string_view(map_form_fragment_js, sizeof map_form_fragment_js - 1);\n}\n")
  string(APPEND text "\n}  // namespace velmora::app\n")
  file(WRITE "${OUTPUT}" "${text}")
  return()
endif()

set(velmora_document_scripts_dir ${CMAKE_CURRENT_SOURCE_DIR}/src/app/channel/document_scripts)
set(velmora_document_scripts_order ${velmora_document_scripts_dir}/running_order.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${velmora_document_scripts_order})
file(STRINGS ${velmora_document_scripts_order} velmora_document_script_files)
# Globbed so that the build notices when the files appear or go away.
file(GLOB velmora_present_document_scripts CONFIGURE_DEPENDS ${velmora_document_scripts_dir}/*.js)
set(velmora_document_scripts "")
set(velmora_missing_document_scripts "")
foreach(file IN LISTS velmora_document_script_files)
  set(script ${velmora_document_scripts_dir}/${file})
  list(APPEND velmora_document_scripts ${script})
  if(NOT script IN_LIST velmora_present_document_scripts)
    list(APPEND velmora_missing_document_scripts ${file})
  endif()
endforeach()

# Without its scripts the command channel cannot work, so the build stops here
# rather than at the linker.
if(NOT velmora_document_scripts)
  message(FATAL_ERROR "${velmora_document_scripts_order} lists no document scripts.")
endif()
if(velmora_missing_document_scripts)
  list(JOIN velmora_missing_document_scripts ", " velmora_missing_document_scripts)
  message(FATAL_ERROR "Document scripts listed in ${velmora_document_scripts_order} are missing "
                      "from ${velmora_document_scripts_dir}: ${velmora_missing_document_scripts}.")
endif()

# The map form is no script of its own: it is put into the scripts that name it.
set(velmora_map_form ${velmora_document_scripts_dir}/map_form.js)
set(velmora_document_scripts_source ${CMAKE_CURRENT_BINARY_DIR}/generated/document_script_sources.cpp)
add_custom_command(
  OUTPUT ${velmora_document_scripts_source}
  COMMAND ${CMAKE_COMMAND} "-DSCRIPTS=${velmora_document_scripts}" -DMAP_FORM=${velmora_map_form}
          -DOUTPUT=${velmora_document_scripts_source} -P ${CMAKE_CURRENT_LIST_FILE}
  DEPENDS ${velmora_document_scripts} ${velmora_map_form} ${CMAKE_CURRENT_LIST_FILE}
  COMMENT "Embedding the document scripts"
  VERBATIM)
target_sources(velmora_app PRIVATE ${velmora_document_scripts_source})
