/*
 * Tests close_inspector_unless_automation and automation_requested on hand-built environment
 * arrays. Every WEBKIT_INSPECTOR_SERVER entry is removed unless the first VELMORA_AUTOMATION entry
 * is exactly 1. The same decision must come out when the array is briefly made the process
 * environment and read through getenv.
 */
#include "os/automation_mode.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::os {
namespace {

using Entries = std::vector<std::string>;

// The entries as the null-terminated array that the loader passes.
std::vector<char*> environment_of(Entries& entries) {
  // The pointers point into the strings, so the entries must outlive the array and must not be
  // resized.
  std::vector<char*> environment;
  for (std::string& entry : entries) environment.push_back(entry.data());
  environment.push_back(nullptr);
  return environment;
}

// The environment after the call.
Entries after_closing(Entries entries) {
  // The call edits the array in place, so the entries left are read up to its null terminator.
  std::vector<char*> environment = environment_of(entries);
  close_inspector_unless_automation(environment.data());
  Entries left;
  for (char** entry = environment.data(); *entry != nullptr; ++entry) left.emplace_back(*entry);
  return left;
}

// What the process reads with `entries` as its environment: the C library's
// getenv, and the decision that main takes.
struct ProcessReading {
  std::optional<std::string> getenv_value;
  bool automation;
};
// Swaps the global environ for the array and restores it before returning, so getenv and the
// parameterless automation_requested read these entries.
ProcessReading reading_as_process_environment(Entries entries) {
  std::vector<char*> environment = environment_of(entries);
  char** const own = environ;
  environ = environment.data();
  const char* value = std::getenv("VELMORA_AUTOMATION");
  ProcessReading reading{value ? std::optional<std::string>(value) : std::nullopt,
                         automation_requested()};
  // Restored before the vector holding the array is destroyed.
  environ = own;
  return reading;
}

bool holds_inspector(const Entries& entries) {
  for (const std::string& entry : entries) {
    // The = keeps names such as WEBKIT_INSPECTOR_SERVERS from matching.
    if (std::string_view(entry).starts_with("WEBKIT_INSPECTOR_SERVER=")) return true;
  }
  return false;
}

// Values other than exactly 1, such as true or "1 ", and similar names like VELMORA_AUTOMATION_X
// never request automation.
TEST(AutomationModeTest, TheInspectorVariableGoesUnlessTheAutomationEntryThatGetenvSeesIsOne) {
  struct Case {
    Entries given, left;
    bool automation;
  };
  for (const Case& c : std::vector<Case>{
           {{"HOME=/h", "WEBKIT_INSPECTOR_SERVER=127.0.0.1:9", "PATH=/b"},
            {"HOME=/h", "PATH=/b"},
            false},
           {{"WEBKIT_INSPECTOR_SERVER=a", "X=1", "WEBKIT_INSPECTOR_SERVER=b"}, {"X=1"}, false},
           {{"WEBKIT_INSPECTOR_SERVER=a"}, {}, false},
           {{"WEBKIT_INSPECTOR_SERVERS=a", "WEBKIT_INSPECTOR=a"},
            {"WEBKIT_INSPECTOR_SERVERS=a", "WEBKIT_INSPECTOR=a"},
            false},
           {{"VELMORA_AUTOMATION=true", "WEBKIT_INSPECTOR_SERVER=a"},
            {"VELMORA_AUTOMATION=true"},
            false},
           {{"VELMORA_AUTOMATION=1 ", "WEBKIT_INSPECTOR_SERVER=a"},
            {"VELMORA_AUTOMATION=1 "},
            false},
           {{"VELMORA_AUTOMATION_X=1", "WEBKIT_INSPECTOR_SERVER=a"},
            {"VELMORA_AUTOMATION_X=1"},
            false},
           {{"WEBKIT_INSPECTOR_SERVER=a", "VELMORA_AUTOMATION=1"},
            {"WEBKIT_INSPECTOR_SERVER=a", "VELMORA_AUTOMATION=1"},
            true},
           // Named twice, the first entry decides, in either order.
           {{"VELMORA_AUTOMATION=0", "WEBKIT_INSPECTOR_SERVER=a", "VELMORA_AUTOMATION=1"},
            {"VELMORA_AUTOMATION=0", "VELMORA_AUTOMATION=1"},
            false},
           {{"VELMORA_AUTOMATION=1", "WEBKIT_INSPECTOR_SERVER=a", "VELMORA_AUTOMATION=0"},
            {"VELMORA_AUTOMATION=1", "WEBKIT_INSPECTOR_SERVER=a", "VELMORA_AUTOMATION=0"},
            true},
           {{}, {}, false},
       }) {
    // Names each failing case by its given entries.
    SCOPED_TRACE(testing::PrintToString(c.given));
    const Entries left = after_closing(c.given);
    EXPECT_EQ(left, c.left);

    // The decision is the one that getenv's entry gives, and it agrees with
    // the removal: automation keeps the environment, anything else drops
    // the inspector variable.
    Entries given = c.given;
    // Uses a copy, since environment_of needs mutable strings.
    EXPECT_EQ(automation_requested(environment_of(given).data()), c.automation);
    const ProcessReading process = reading_as_process_environment(c.given);
    EXPECT_EQ(process.automation, c.automation);
    // An absent variable gives nullopt, which never equals "1".
    EXPECT_EQ(process.getenv_value == "1", c.automation);
    if (c.automation) {
      EXPECT_EQ(left, c.given);
    } else {
      EXPECT_FALSE(holds_inspector(left));
    }
  }
  // A null environment counts as no request.
  EXPECT_FALSE(automation_requested(nullptr));
}

}  // namespace
}  // namespace velmora::os
