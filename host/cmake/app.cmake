# The executable: the GTK and WebKitGTK shell, main, install rules
# and the end-to-end tests of the real program.

pkg_check_modules(GTK_WEBKIT REQUIRED IMPORTED_TARGET webkit2gtk-4.1 gtk+-3.0)

# The only library that sees GTK's and WebKit's headers. It keeps their
# include paths to itself, so main.cpp cannot include them either.
file(GLOB VELMORA_GTK_SOURCES CONFIGURE_DEPENDS src/gtk/*.cpp)
add_library(velmora_gtk STATIC ${VELMORA_GTK_SOURCES})
target_link_libraries(velmora_gtk PUBLIC velmora_app PRIVATE PkgConfig::GTK_WEBKIT)
target_compile_options(velmora_gtk PRIVATE ${VELMORA_WARNINGS})

add_executable(velmora-browser src/main.cpp)
target_link_libraries(velmora-browser PRIVATE velmora_gtk velmora_assets)
target_compile_options(velmora-browser PRIVATE ${VELMORA_WARNINGS})

# Installation: the program, its desktop entry, its AppStream metainfo and
# its icons in the hicolor theme, all named after the application identifier
# (declared at the top).
include(GNUInstallDirs)
set(VELMORA_EXEC velmora-browser)
set(VELMORA_DESKTOP_ENTRY ${CMAKE_CURRENT_BINARY_DIR}/${VELMORA_APP_ID}.desktop)
set(VELMORA_METAINFO ${CMAKE_CURRENT_BINARY_DIR}/${VELMORA_APP_ID}.metainfo.xml)
configure_file(packaging/desktop_entry.desktop.in ${VELMORA_DESKTOP_ENTRY} @ONLY)
configure_file(packaging/metainfo.xml.in ${VELMORA_METAINFO} @ONLY)
install(TARGETS velmora-browser RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${VELMORA_DESKTOP_ENTRY} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${VELMORA_METAINFO} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
set(VELMORA_HICOLOR ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
install(FILES icons/32x32.png DESTINATION ${VELMORA_HICOLOR}/32x32/apps
  RENAME ${VELMORA_APP_ID}.png)
install(FILES icons/128x128.png DESTINATION ${VELMORA_HICOLOR}/128x128/apps
  RENAME ${VELMORA_APP_ID}.png)
install(FILES icons/128x128@2x.png DESTINATION ${VELMORA_HICOLOR}/128x128@2/apps
  RENAME ${VELMORA_APP_ID}.png)
# The same 256-pixel picture for desktops that do not look in scaled folders.
install(FILES icons/128x128@2x.png DESTINATION ${VELMORA_HICOLOR}/256x256/apps
  RENAME ${VELMORA_APP_ID}.png)

if(VELMORA_BUILD_TESTS)
  # What software centres and desktops read: both files as they are installed.
  add_test(NAME packaging_desktop_entry COMMAND desktop-file-validate ${VELMORA_DESKTOP_ENTRY})
  add_test(NAME packaging_metainfo COMMAND appstreamcli validate --no-net ${VELMORA_METAINFO})
  set_tests_properties(packaging_desktop_entry packaging_metainfo PROPERTIES LABELS packaging)
  add_test(NAME packaging_install
    COMMAND /usr/bin/python3 -m unittest -v test_install
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}/tests/packaging)
  set_tests_properties(packaging_install PROPERTIES
    LABELS packaging TIMEOUT 180
    ENVIRONMENT "VELMORA_BUILD_DIR=${CMAKE_BINARY_DIR};VELMORA_IDENTITY=${CMAKE_CURRENT_BINARY_DIR}/generated/identity.json;PYTHONDONTWRITEBYTECODE=1")

  # The window layer itself, against a real display.
  find_package(GTest REQUIRED)
  add_executable(velmora_gtk_tests tests/gtk/host_window_test.cpp)
  target_link_libraries(velmora_gtk_tests PRIVATE velmora_gtk PkgConfig::GTK_WEBKIT GTest::gtest)
  target_compile_options(velmora_gtk_tests PRIVATE ${VELMORA_WARNINGS})
  add_test(NAME e2e_host_window
    COMMAND xvfb-run -a -s "-screen 0 1920x1080x24" $<TARGET_FILE:velmora_gtk_tests>)
  set_tests_properties(e2e_host_window PROPERTIES LABELS e2e TIMEOUT 120)

  # The real program under its own Xvfb, driven through WebKitWebDriver.
  # Each module runs on its own so that CTest can run them side by side.
  set(VELMORA_E2E_DIR ${PROJECT_SOURCE_DIR}/tests/e2e)
  # The page the tests compare the served assets with: the one embedded.
  if(DEFINED velmora_dist_dir)
    set(VELMORA_E2E_DIST ${velmora_dist_dir})
  else()
    set(VELMORA_E2E_DIST ${PROJECT_SOURCE_DIR}/dist)
  endif()
  file(GLOB VELMORA_E2E_MODULES CONFIGURE_DEPENDS ${VELMORA_E2E_DIR}/test_*.py)
  foreach(module ${VELMORA_E2E_MODULES})
    get_filename_component(name ${module} NAME_WE)
    add_test(NAME e2e_${name}
      COMMAND /usr/bin/python3 -m unittest -v ${name}
      WORKING_DIRECTORY ${VELMORA_E2E_DIR})
    set_tests_properties(e2e_${name} PROPERTIES
      LABELS e2e TIMEOUT 300
      ENVIRONMENT "VELMORA_BINARY=$<TARGET_FILE:velmora-browser>;VELMORA_IDENTITY=${CMAKE_CURRENT_BINARY_DIR}/generated/identity.json;VELMORA_DIST=${VELMORA_E2E_DIST};PYTHONDONTWRITEBYTECODE=1")
  endforeach()
endif()
