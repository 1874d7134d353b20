#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include "profiles/store.hpp"

namespace velmora::profiles {

// The roaming application-data folder joined with the application identifier,
// or nothing when the user's folders cannot be resolved.
std::optional<std::filesystem::path> profile_store_directory();

// The store in that directory, or null when it cannot be resolved.
std::unique_ptr<ProfileManager> make_profile_manager();

}  // namespace velmora::profiles
