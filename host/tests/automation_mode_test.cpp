#include "os/automation_mode.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmora::os {
namespace {

// The environment after the call, as the array of entries the loader passes.
std::vector<std::string> after_closing(std::vector<std::string> entries) {
  std::vector<char*> environment;
  for (std::string& entry : entries) environment.push_back(entry.data());
  environment.push_back(nullptr);
  close_inspector_unless_automation(environment.data());
  std::vector<std::string> left;
  for (char** entry = environment.data(); *entry != nullptr; ++entry) left.emplace_back(*entry);
  return left;
}

TEST(AutomationModeTest, TheInspectorVariableGoesUnlessAutomationIsExactlyOne) {
  using Entries = std::vector<std::string>;
  struct Case {
    Entries given, left;
  };
  for (const Case& c : std::vector<Case>{
           {{"HOME=/h", "WEBKIT_INSPECTOR_SERVER=127.0.0.1:9", "PATH=/b"}, {"HOME=/h", "PATH=/b"}},
           {{"WEBKIT_INSPECTOR_SERVER=a", "X=1", "WEBKIT_INSPECTOR_SERVER=b"}, {"X=1"}},
           {{"WEBKIT_INSPECTOR_SERVER=a"}, {}},
           {{"WEBKIT_INSPECTOR_SERVERS=a", "WEBKIT_INSPECTOR=a"},
            {"WEBKIT_INSPECTOR_SERVERS=a", "WEBKIT_INSPECTOR=a"}},
           {{"VELMORA_AUTOMATION=true", "WEBKIT_INSPECTOR_SERVER=a"}, {"VELMORA_AUTOMATION=true"}},
           {{"WEBKIT_INSPECTOR_SERVER=a", "VELMORA_AUTOMATION=1"},
            {"WEBKIT_INSPECTOR_SERVER=a", "VELMORA_AUTOMATION=1"}},
           {{}, {}},
       }) {
    EXPECT_EQ(after_closing(c.given), c.left) << testing::PrintToString(c.given);
  }
}

}  // namespace
}  // namespace velmora::os
