/*
 * Finds the profile store's folder by joining the roaming app-data folder with the application
 * identifier, and builds a ProfileManager there; both return nothing when the roaming folder is
 * unresolved.
 */
#include "profiles/store_factory.hpp"

#include "app/identity.hpp"
#include "platform/folders.hpp"

namespace velmora::profiles {

std::optional<std::filesystem::path> profile_store_directory() {
  std::optional<std::filesystem::path> roaming = platform::roaming_app_data_folder();
  if (!roaming) return std::nullopt;
  return *roaming / app::application_identifier;
}

std::unique_ptr<ProfileManager> make_profile_manager() {
  std::optional<std::filesystem::path> directory = profile_store_directory();
  if (!directory) return nullptr;
  return std::make_unique<ProfileManager>(*directory);
}

}  // namespace velmora::profiles
