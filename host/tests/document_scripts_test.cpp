/*
 * Checks document_scripts, which fills the key and window-label placeholders of the sources
 * returned by document_script_sources. The key and the label must each appear once as JSON string
 * literals, no placeholder may remain, and sources without a placeholder must come back unchanged.
 */
#include "app/channel/document_scripts.hpp"

#include <gtest/gtest.h>

#include <string>

#include "app/channel/document_script_sources.hpp"
#include "app/channel/invoke_key.hpp"

namespace velmora::app {
namespace {

std::size_t count(const std::string& text, std::string_view part) {
  std::size_t n = 0;
  // The search resumes one past each match, so overlapping occurrences are counted.
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++n;
  }
  return n;
}

std::string joined(const auto& scripts) {
  std::string text;
  // The newline after each script keeps a searched part from spanning two neighbouring scripts.
  for (std::string_view script : scripts) text.append(script).append("\n");
  return text;
}

TEST(DocumentScripts, PutTheKeyAndLabelInAsJsonLiterals) {
  // The key holds a quote and a backslash, so JSON escaping shows in the output. Its plain tail is
  // counted separately to show the key appears nowhere else, not even unescaped.
  const std::string key = "ab\"c\\d0123456789ABCD";
  const auto scripts = document_scripts(key, "wi\"ndow");
  const auto sources = document_script_sources();
  ASSERT_EQ(scripts.size(), sources.size());

  const std::string all = joined(scripts);
  EXPECT_EQ(count(all, R"("wi\"ndow")"), 1u);
  EXPECT_EQ(count(all, R"("ab\"c\\d0123456789ABCD")"), 1u);
  EXPECT_EQ(count(all, "0123456789ABCD"), 1u);
  EXPECT_EQ(count(all, "__VELMORA_WINDOW_LABEL__"), 0u);
  EXPECT_EQ(count(all, "__VELMORA_INVOKE_KEY__"), 0u);
  // Scripts without a placeholder run exactly as written.
  for (std::size_t i = 0; i < sources.size(); ++i) {
    if (sources[i].find("__VELMORA_") == std::string_view::npos) {
      EXPECT_EQ(scripts[i], sources[i]) << i;
    }
  }
}

TEST(DocumentScripts, EachPlaceholderAppearsOnce) {
  const auto sources = document_script_sources();
  ASSERT_FALSE(sources.empty());
  const std::string all = joined(sources);
  // Each placeholder occurs once across all sources, which is why each filled-in value is expected
  // exactly once.
  EXPECT_EQ(count(all, "__VELMORA_INVOKE_KEY__"), 1u);
  EXPECT_EQ(count(all, "__VELMORA_WINDOW_LABEL__"), 1u);
  for (std::string_view source : sources) EXPECT_FALSE(source.empty());
}

TEST(DocumentScripts, CarryARealKeyOnce) {
  auto key = make_invoke_key();
  ASSERT_TRUE(key.ok());
  // A generated key is counted in its quoted form.
  EXPECT_EQ(count(joined(document_scripts(*key, "main")), "\"" + *key + "\""), 1u);
}

}  // namespace
}  // namespace velmora::app
