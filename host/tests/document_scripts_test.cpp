#include "app/document_scripts.hpp"

#include <gtest/gtest.h>

#include <string>

#include "app/document_script_sources.hpp"
#include "app/invoke_key.hpp"

namespace velmora::app {
namespace {

std::size_t count(const std::string& text, std::string_view part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++n;
  }
  return n;
}

TEST(DocumentScripts, PutTheKeyAndLabelInAsJsonLiterals) {
  const std::string key = "ab\"c\\d0123456789ABCD";
  const auto scripts = document_scripts(key, "main");
  const auto sources = document_script_sources();
  ASSERT_EQ(scripts.size(), 4u);

  EXPECT_EQ(scripts[0], sources[0]);
  EXPECT_EQ(scripts[1], sources[1]);
  EXPECT_EQ(count(scripts[2], "\"main\""), 1u);
  EXPECT_EQ(count(scripts[2], "__VELMORA_WINDOW_LABEL__"), 0u);
  EXPECT_EQ(count(scripts[3], R"("ab\"c\\d0123456789ABCD")"), 1u);
  EXPECT_EQ(count(scripts[3], "__VELMORA_INVOKE_KEY__"), 0u);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(count(scripts[i], "0123456789ABCD"), 0u) << i;
}

TEST(DocumentScripts, EachPlaceholderAppearsOnceInItsScript) {
  const auto sources = document_script_sources();
  EXPECT_EQ(count(std::string(sources[3]), "__VELMORA_INVOKE_KEY__"), 1u);
  EXPECT_EQ(count(std::string(sources[2]), "__VELMORA_WINDOW_LABEL__"), 1u);
  for (std::string_view source : sources) EXPECT_FALSE(source.empty());
}

TEST(DocumentScripts, CarryARealKeyOnce) {
  auto key = make_invoke_key();
  ASSERT_TRUE(key.ok());
  const auto scripts = document_scripts(*key, "main");
  EXPECT_EQ(count(scripts[3], "\"" + *key + "\""), 1u);
}

}  // namespace
}  // namespace velmora::app
