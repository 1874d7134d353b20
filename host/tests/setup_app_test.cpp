/*
 * Tests for the launch-URL script, launch-URL recognition, `setup_app` and
 * `take_handed_over_argument`. `read_literal` and `literals_of` decode the generated script the
 * way a script engine would, so the tests compare each literal's value with the URL rather than
 * its escaped text. `FakeApplication` supplies the shared state and a fake window that answers
 * only to the label "main". `SetupAppTest` gives each test a randomly named config folder under
 * the temporary folder and removes it afterwards. The tests check that setup registers the profile
 * store and evaluates the script at most once, and that a hand-over raises the window without
 * touching the store.
 */
#include "app/composition/setup_app.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

#include "app/program/identity.hpp"
#include "fake_window.hpp"
#include "profiles/store.hpp"

namespace velmora::app {
namespace {

// Reads the single-quoted script string literal that starts at `pos` the way
// a script engine would, and returns its value; `pos` ends after the closing
// quote. Fails the test on anything a literal may not contain raw.
std::string read_literal(const std::string& script, std::size_t& pos) {
  // Precondition: `pos` is on the opening quote; `at` throws `std::out_of_range` if `pos` is
  // already past the end.
  EXPECT_EQ(script.at(pos), '\'');
  ++pos;
  std::string value;
  while (pos < script.size()) {
    // `pos` moves past `c` here, so the checks below use `pos - 1` as the index of `c`.
    const char c = script[pos++];
    if (c == '\'') return value;
    if (c == '\n' || c == '\r') {
      ADD_FAILURE() << "raw line end in literal";
      return value;
    }
    // A raw separator is flagged but its bytes are still appended, so decoding goes on and later
    // failures are reported too.
    if (script.compare(pos - 1, 3, "\xe2\x80\xa8") == 0 ||
        script.compare(pos - 1, 3, "\xe2\x80\xa9") == 0) {
      ADD_FAILURE() << "raw U+2028/U+2029 in literal";
    }
    if (c != '\\') {
      value += c;
      continue;
    }
    // `at` throws if the backslash is the script's last byte, and the test ends with an exception
    // instead of reading past the end.
    const char e = script.at(pos++);
    switch (e) {
      case 'n':
        value += '\n';
        break;
      case 'r':
        value += '\r';
        break;
      case 't':
        value += '\t';
        break;
      case '\\':
      case '\'':
      case '"':
        value += e;
        break;
      case 'x':
        // Exactly two hex digits follow `\x`; for example "\x07" parses "07" in base 16 and
        // appends byte 7.
        value += static_cast<char>(std::stoi(script.substr(pos, 2), nullptr, 16));
        pos += 2;
        break;
      case 'u': {
        const int code = std::stoi(script.substr(pos, 4), nullptr, 16);
        pos += 4;
        if (code == 0x2028)
          value += "\xe2\x80\xa8";
        else if (code == 0x2029)
          value += "\xe2\x80\xa9";
        else
          ADD_FAILURE() << "unexpected \\u escape " << code;
        break;
      }
      default:
        ADD_FAILURE() << "unexpected escape \\" << e;
    }
  }
  // Reached only when the script ends before a closing quote.
  ADD_FAILURE() << "literal not closed";
  return value;
}

// Checks the script's fixed shape and returns the values of its two literals.
std::pair<std::string, std::string> literals_of(const std::string& script) {
  // The script must be exactly head, literal, middle, literal, tail, so any extra or missing text
  // shows up as a failed comparison.
  const std::string head = "window.__DEEP_LINK__ = ";
  const std::string middle = "; window.dispatchEvent(new CustomEvent('oauth-callback', { detail: ";
  const std::string tail = " }))";
  EXPECT_EQ(script.compare(0, head.size(), head), 0) << script;
  std::size_t pos = head.size();
  std::string first = read_literal(script, pos);
  EXPECT_EQ(script.compare(pos, middle.size(), middle), 0) << script;
  pos += middle.size();
  std::string second = read_literal(script, pos);
  // Comparing the whole remainder with `tail` also rejects anything trailing after the closing
  // parentheses.
  EXPECT_EQ(script.substr(pos), tail) << script;
  return {first, second};
}

TEST(LaunchUrlScript, PlainUrlGivesTheExactScript) {
  EXPECT_EQ(launch_url_script("velmora-browser://oauth/callback?code=1&state=2"),
            "window.__DEEP_LINK__ = 'velmora-browser://oauth/callback?code=1&state=2'; "
            "window.dispatchEvent(new CustomEvent('oauth-callback', { detail: "
            "'velmora-browser://oauth/callback?code=1&state=2' }))");
}

TEST(LaunchUrlScript, EveryUrlReachesThePageUnchangedAndNothingRunsAsScript) {
  const std::string cases[] = {
      "velmora-browser://",
      "velmora-browser://a'b",
      "velmora-browser://x\\'; alert(1); '",
      "velmora-browser://x\\",
      "velmora-browser://\"double\"",
      "velmora-browser://line\nfeed",
      "velmora-browser://carriage\rreturn",
      "velmora-browser://sep\xe2\x80\xa8line\xe2\x80\xa9para",
      "velmora-browser://tab\tbell\x07"
      "del\x7f",
      "velmora-browser://</script><script>alert(1)</script>",
      "velmora-browser://caf\xc3\xa9/\xf0\x9f\x98\x80",
  };
  for (const std::string& url : cases) {
    const std::string script = launch_url_script(url);
    // A raw line feed anywhere in the script, not just inside a literal, fails the case.
    EXPECT_EQ(script.find('\n'), std::string::npos) << url;
    auto [first, second] = literals_of(script);
    EXPECT_EQ(first, url);
    EXPECT_EQ(second, url);
  }
}

// Recognition is case-sensitive and anchored at the first byte, so a leading space, a different
// case or a single slash each give false.
TEST(LaunchUrlScript, RecognisesOnlyTheExactPrefix) {
  struct Case {
    const char* argument;
    bool launch_url;
  };
  const Case cases[] = {
      {"", false},
      {"velmora-browser://", true},
      {"velmora-browser://oauth/callback?code=x", true},
      {"velmora-browser:/oauth", false},
      {"VELMORA-BROWSER://oauth", false},
      {"Velmora-browser://oauth", false},
      {" velmora-browser://oauth", false},
      {"https://velmora-browser://", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_launch_url(c.argument), c.launch_url) << c.argument;
}

// `find_window` returns the fake window only for "main" and only while `has_main` is true; every
// other label gets null.
class FakeApplication : public AppHandle {
 public:
  SharedState state;
  testing::FakeWindow window;
  bool has_main = true;

  SharedState& shared_state() override { return state; }
  Window* find_window(std::string_view label) override {
    return has_main && label == "main" ? &window : nullptr;
  }
};

class SetupAppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The random suffix keeps runs from sharing a folder; nothing is created here, so the
    // directory checks see only what `setup_app` made.
    config_home_ = std::filesystem::temp_directory_path() /
                   ("velmora-setup-" + std::to_string(std::random_device{}()));
  }
  void TearDown() override { std::filesystem::remove_all(config_home_); }

  std::filesystem::path config_home_;
  FakeApplication app_;
};

TEST_F(SetupAppTest, BuildsAndRegistersTheStoreInTheConfigFolder) {
  ASSERT_TRUE(setup_app(app_, "", config_home_).ok());
  auto* store = app_.state.try_get<profiles::ProfileManager>();
  ASSERT_NE(store, nullptr);
  // The store's data folder is the config folder joined with `application_identifier`.
  EXPECT_EQ(store->application_data_dir(), config_home_ / application_identifier);
  EXPECT_TRUE(std::filesystem::is_directory(config_home_ / application_identifier / "profiles"));
  EXPECT_TRUE(app_.window.scripts.empty());
}

TEST_F(SetupAppTest, EvaluatesTheLaunchUrlScriptOnceInWindowMain) {
  const std::string url = "velmora-browser://oauth/callback?code=a'b";
  ASSERT_TRUE(setup_app(app_, url, config_home_).ok());
  ASSERT_EQ(app_.window.scripts.size(), 1u);
  EXPECT_EQ(app_.window.scripts[0], launch_url_script(url));
}

TEST_F(SetupAppTest, EvaluatesNothingForOtherArguments) {
  for (const char* argument :
       {"", "velmora-browser:/x", "VELMORA-BROWSER://x", "https://example.com", "--flag"}) {
    // A fresh application per argument keeps scripts from one case out of the next, while all
    // cases share `config_home_`.
    FakeApplication app;
    ASSERT_TRUE(setup_app(app, argument, config_home_).ok());
    EXPECT_TRUE(app.window.scripts.empty()) << argument;
    EXPECT_NE(app.state.try_get<profiles::ProfileManager>(), nullptr);
  }
}

TEST_F(SetupAppTest, WithoutWindowMainTheStoreIsStillRegistered) {
  // Without a main window, setup still succeeds and registers the store; the script is skipped and
  // nothing reaches the window.
  app_.has_main = false;
  ASSERT_TRUE(setup_app(app_, "velmora-browser://x", config_home_).ok());
  EXPECT_NE(app_.state.try_get<profiles::ProfileManager>(), nullptr);
  EXPECT_TRUE(app_.window.scripts.empty());
}

TEST(HandedOverArgument, RaisesTheWindowAndHandsALaunchUrlOverAsStartUpDoes) {
  struct Case {
    std::string argument;
    bool launch_url;
  };
  const Case cases[] = {
      {"velmora-browser://oauth/callback?code=a'b\\c", true},
      {"", false},
      {"https://example.com", false},
      {"VELMORA-BROWSER://x", false},
  };
  for (const Case& c : cases) {
    FakeApplication app;
    // A hand-over succeeds whenever a main window exists, whether or not the argument is a launch
    // URL.
    EXPECT_TRUE(take_handed_over_argument(app, c.argument)) << c.argument;
    EXPECT_EQ(app.window.brought_to_front, 1) << c.argument;
    if (c.launch_url) {
      ASSERT_EQ(app.window.scripts.size(), 1u) << c.argument;
      // The argument carries a quote and a backslash, and both literals must still decode to it
      // unchanged.
      EXPECT_EQ(literals_of(app.window.scripts[0]), std::make_pair(c.argument, c.argument));
    } else {
      EXPECT_TRUE(app.window.scripts.empty()) << c.argument;
    }
    // The store is the start-up hook's affair, never a hand-over's.
    EXPECT_EQ(app.state.try_get<profiles::ProfileManager>(), nullptr);
  }
}

TEST(HandedOverArgument, IsRefusedOnceTheWindowIsGone) {
  FakeApplication app;
  app.has_main = false;
  EXPECT_FALSE(take_handed_over_argument(app, "velmora-browser://x"));
  EXPECT_EQ(app.window.brought_to_front, 0);
  EXPECT_TRUE(app.window.scripts.empty());
}

TEST_F(SetupAppTest, UnresolvedConfigFolderFailsWithTheFixedText) {
  // With no config folder, setup fails with the fixed text before registering the store or
  // evaluating any script.
  auto result = setup_app(app_, "velmora-browser://x", std::nullopt);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "Failed to resolve app data dir");
  EXPECT_EQ(app_.state.try_get<profiles::ProfileManager>(), nullptr);
  EXPECT_TRUE(app_.window.scripts.empty());
}

}  // namespace
}  // namespace velmora::app
