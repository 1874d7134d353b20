#pragma once

// The per-user base folders of the XDG base directory rules. Each resolver is
// a pure function over an environment lookup so that every rule can be tested
// without touching the process environment; the wrappers read the real one.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace velmora::os {

// Gives the value of an environment variable, or nothing when it is unset.
using EnvironmentLookup = std::function<std::optional<std::string>(const char* name)>;

// $XDG_CONFIG_HOME when it is set and absolute, else $HOME/.config when HOME
// is absolute, else nothing.
std::optional<std::filesystem::path> config_home_folder(const EnvironmentLookup& lookup);
// $XDG_DATA_HOME, else $HOME/.local/share, by the same rules.
std::optional<std::filesystem::path> data_home_folder(const EnvironmentLookup& lookup);
// $XDG_CACHE_HOME, else $HOME/.cache, by the same rules.
std::optional<std::filesystem::path> cache_folder(const EnvironmentLookup& lookup);
// $XDG_RUNTIME_DIR when it is set and absolute; it has no fallback.
std::optional<std::filesystem::path> runtime_folder(const EnvironmentLookup& lookup);

// The same four over the process environment.
std::optional<std::filesystem::path> config_home_folder();
std::optional<std::filesystem::path> data_home_folder();
std::optional<std::filesystem::path> cache_folder();
std::optional<std::filesystem::path> runtime_folder();

}  // namespace velmora::os
