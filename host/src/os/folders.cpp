/*
 * Resolves the XDG per-user base folders from an environment lookup. A variable counts only when
 * it holds an absolute path; otherwise the folder is built under an absolute HOME; otherwise
 * nothing is returned. The functions that take a lookup hold all the rules. The parameterless ones
 * only pass process_environment, which turns getenv's null into an empty optional.
 */
#include "os/folders.hpp"

#include <cstdlib>

namespace velmora::os {
namespace {

// The XDG rules ignore relative values: they would resolve against whatever
// the working directory happens to be.
std::optional<std::filesystem::path> absolute_variable(const EnvironmentLookup& lookup,
                                                       const char* name) {
  std::optional<std::string> value = lookup(name);
  // An empty value and a relative one such as "~/x" or "x/y" are treated as unset, so the caller
  // falls back exactly as if the variable were missing.
  if (!value || value->empty() || value->front() != '/') return std::nullopt;
  return std::filesystem::path(*value);
}

std::optional<std::filesystem::path> resolve(const EnvironmentLookup& lookup, const char* variable,
                                             const std::filesystem::path& under_home) {
  if (auto folder = absolute_variable(lookup, variable)) return folder;
  // With XDG_CACHE_HOME unset and HOME=/home/u, the result is /home/u/.cache; a relative or unset
  // HOME gives nothing.
  if (auto home = absolute_variable(lookup, "HOME")) return *home / under_home;
  return std::nullopt;
}

std::optional<std::string> process_environment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace

std::optional<std::filesystem::path> config_home_folder(const EnvironmentLookup& lookup) {
  return resolve(lookup, "XDG_CONFIG_HOME", ".config");
}

std::optional<std::filesystem::path> data_home_folder(const EnvironmentLookup& lookup) {
  return resolve(lookup, "XDG_DATA_HOME", std::filesystem::path(".local") / "share");
}

std::optional<std::filesystem::path> cache_folder(const EnvironmentLookup& lookup) {
  return resolve(lookup, "XDG_CACHE_HOME", ".cache");
}

std::optional<std::filesystem::path> runtime_folder(const EnvironmentLookup& lookup) {
  return absolute_variable(lookup, "XDG_RUNTIME_DIR");
}

std::optional<std::filesystem::path> config_home_folder() {
  return config_home_folder(process_environment);
}

std::optional<std::filesystem::path> data_home_folder() {
  return data_home_folder(process_environment);
}

std::optional<std::filesystem::path> cache_folder() { return cache_folder(process_environment); }

std::optional<std::filesystem::path> runtime_folder() {
  return runtime_folder(process_environment);
}

}  // namespace velmora::os
