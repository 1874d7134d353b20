/*
 * Builds the per-document scripts by plain text substitution. Each generated source gets the
 * map-form source spliced in, then the window label and the invoke key as escaped string literals.
 */
#include "app/channel/document_scripts.hpp"

#include "app/channel/document_script_sources.hpp"
#include "app/channel/script_string.hpp"

namespace velmora::app {
namespace {

constexpr std::string_view key_placeholder = "__VELMORA_INVOKE_KEY__";
constexpr std::string_view label_placeholder = "__VELMORA_WINDOW_LABEL__";
constexpr std::string_view map_form_placeholder = "__VELMORA_MAP_FORM__";

// Copies `script` with every non-overlapping occurrence of `placeholder` replaced, resuming the
// search just past each match so that inserted text is never searched again in the same pass; for
// example, "a__X__b__X__" with "__X__" replaced by "R" gives "aRbR".
std::string replace_all(std::string_view script, std::string_view placeholder,
                        std::string_view replacement) {
  std::string result;
  result.reserve(script.size() + replacement.size());
  std::size_t start = 0;
  for (std::size_t found; (found = script.find(placeholder, start)) != std::string_view::npos;
       start = found + placeholder.size()) {
    result.append(script.substr(start, found - start));
    result.append(replacement);
  }
  result.append(script.substr(start));
  return result;
}

}  // namespace

std::vector<std::string> document_scripts(std::string_view invoke_key,
                                          std::string_view window_label) {
  // The placeholders become script string literals. Each script is filled
  // in alike, so that none of this code depends on which script holds which
  // placeholder.
  const std::string label = script_string_literal(window_label);
  const std::string key = script_string_literal(invoke_key);
  std::vector<std::string> scripts;
  for (std::string_view source : document_script_sources()) {
    // The map form goes in first, so any label or key placeholder inside it is filled by the two
    // later passes.
    scripts.push_back(
        replace_all(replace_all(replace_all(source, map_form_placeholder, map_form_source()),
                                label_placeholder, label),
                    key_placeholder, key));
  }
  return scripts;
}

}  // namespace velmora::app
