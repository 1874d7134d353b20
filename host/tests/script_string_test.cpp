#include "app/channel/script_string.hpp"

#include <gtest/gtest.h>

namespace velmora::app {
namespace {

// Every text comes out as the body of a literal that ends where it should and
// stays on one line; ill-formed bytes become U+FFFD rather than pass through.
TEST(ScriptString, EscapesWhatCouldEndTheLiteralOrTheLine) {
  struct Case {
    const char* text;
    const char* literal;
  };
  const Case cases[] = {
      {"plain caf\xc3\xa9 \xf0\x9f\x98\x80", "\"plain caf\xc3\xa9 \xf0\x9f\x98\x80\""},
      {"a'b\"c\\d", R"("a\'b\"c\\d")"},
      {"line\nfeed\rreturn", R"("line\nfeed\rreturn")"},
      {"sep\xe2\x80\xa8para\xe2\x80\xa9", R"("sep\u2028para\u2029")"},
      {"tab\tbell\x07"
       "del\x7f",
       R"("tab\x09bell\x07del\x7f")"},
      {"bad\xff\xc3(", "\"bad\xef\xbf\xbd\xef\xbf\xbd(\""},
      {"</script>", "\"</script>\""},
  };
  for (const Case& c : cases) EXPECT_EQ(script_string_literal(c.text), c.literal) << c.text;
}

}  // namespace
}  // namespace velmora::app
