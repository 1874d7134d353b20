/*
 * Produces the page's four document scripts in running order from the generated sources. The first
 * two pass through unchanged. The third has every window-label placeholder replaced, and the
 * fourth every invoke-key placeholder. Each replacement is the value as a quoted JSON literal.
 */
#include "app/document_scripts.hpp"

#include "app/document_script_sources.hpp"
#include "json/quoted.hpp"

namespace velmora::app {
namespace {

constexpr std::string_view key_placeholder = "__VELMORA_INVOKE_KEY__";
constexpr std::string_view label_placeholder = "__VELMORA_WINDOW_LABEL__";

std::string replace_all(std::string_view script, std::string_view placeholder,
                        std::string_view replacement) {
  std::string result;
  // This reserves room for one replacement only; more occurrences simply let the string grow.
  result.reserve(script.size() + replacement.size());
  std::size_t start = 0;
  // Searching resumes in the source just past each placeholder, so text that a replacement inserts
  // is never searched again. For "xPy" with placeholder P, "x" and the replacement are appended,
  // and then the tail "y" goes in after the loop.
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
  const auto sources = document_script_sources();
  // The placeholders become JSON string literals, which are script string
  // literals as well, so no text can break out of them.
  return {
      std::string(sources[0]),
      std::string(sources[1]),
      replace_all(sources[2], label_placeholder, json::quoted_lossy(window_label)),
      replace_all(sources[3], key_placeholder, json::quoted_lossy(invoke_key)),
  };
}

}  // namespace velmora::app
