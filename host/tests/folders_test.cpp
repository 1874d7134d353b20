/*
 * Tests the XDG folder lookups against fake environments. Each case turns a map into an
 * EnvironmentLookup, and each folder function must give the expected absolute path or nothing.
 */
#include "os/folders.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace velmora::os {
namespace {

using Environment = std::map<std::string, std::string>;

// The map is copied into the lambda, so the lookup outlives the caller's map. An absent name gives
// nullopt, while a name set to "" gives an empty string for the code under test to judge.
EnvironmentLookup lookup_in(const Environment& environment) {
  return [environment](const char* name) -> std::optional<std::string> {
    auto found = environment.find(name);
    if (found == environment.end()) return std::nullopt;
    return found->second;
  };
}

TEST(Folders, FollowTheXdgRules) {
  struct Case {
    const char* what;
    Environment environment;
    std::optional<std::string> config, data, cache;
  };
  // With only HOME=/home/ana, each folder falls back to a fixed path under HOME, such as
  // /home/ana/.config. A relative or empty variable counts as unset and falls back the same way,
  // and a relative HOME gives nothing at all.
  const std::vector<Case> cases = {
      {"variables set",
       {{"XDG_CONFIG_HOME", "/c"},
        {"XDG_DATA_HOME", "/d"},
        {"XDG_CACHE_HOME", "/k"},
        {"HOME", "/h"}},
       "/c",
       "/d",
       "/k"},
      {"only HOME",
       {{"HOME", "/home/ana"}},
       "/home/ana/.config",
       "/home/ana/.local/share",
       "/home/ana/.cache"},
      {"relative variables are ignored",
       {{"XDG_CONFIG_HOME", "rel"},
        {"XDG_DATA_HOME", ""},
        {"XDG_CACHE_HOME", "./x"},
        {"HOME", "/h"}},
       "/h/.config",
       "/h/.local/share",
       "/h/.cache"},
      {"relative HOME", {{"HOME", "home"}}, std::nullopt, std::nullopt, std::nullopt},
      {"nothing set", {}, std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    const EnvironmentLookup lookup = lookup_in(c.environment);
    // Paths become strings so that both sides compare as optional strings.
    auto text = [](const std::optional<std::filesystem::path>& p) {
      return p ? std::optional<std::string>(p->string()) : std::nullopt;
    };
    EXPECT_EQ(text(config_home_folder(lookup)), c.config) << c.what;
    EXPECT_EQ(text(data_home_folder(lookup)), c.data) << c.what;
    EXPECT_EQ(text(cache_folder(lookup)), c.cache) << c.what;
  }
}

TEST(Folders, RuntimeFolderIsTheVariableOrNothing) {
  struct Case {
    Environment environment;
    std::optional<std::filesystem::path> expected;
  };
  // Unlike the others, the runtime folder has no fallback under HOME: a relative, empty or absent
  // XDG_RUNTIME_DIR gives nothing.
  const std::vector<Case> cases = {
      {{{"XDG_RUNTIME_DIR", "/run/user/1000"}, {"HOME", "/h"}}, "/run/user/1000"},
      {{{"XDG_RUNTIME_DIR", "run"}, {"HOME", "/h"}}, std::nullopt},
      {{{"XDG_RUNTIME_DIR", ""}}, std::nullopt},
      {{{"HOME", "/h"}}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(runtime_folder(lookup_in(c.environment)), c.expected);
}

}  // namespace
}  // namespace velmora::os
