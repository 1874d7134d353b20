#pragma once

// A start's claim on its profile folder (the configuration folder joined with the
// identifier): the first start holds the folder's lock and listens for later
// starts; a later start hands its argument over and ends.

#include <chrono>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string_view>

#include "app/start_decision.hpp"
#include "os/file_lock.hpp"
#include "os/local_socket.hpp"

namespace velmora::app {

struct FolderClaim {
  StartRole role = StartRole::unguarded;
  // A first start holds both until it leaves. The listener is declared last
  // so that it goes first: its socket file is removed while the lock still
  // says whose it is.
  std::optional<os::FileLock> lock;
  std::optional<os::LocalListener> listener;
};

// The lock file, inside the store folder.
std::filesystem::path instance_lock_path(const std::filesystem::path& store_folder);

// The socket: in the runtime folder when there is one, named after the store
// folder so that programs of different folders never meet, else inside the
// store folder itself.
std::filesystem::path instance_socket_path(
    const std::filesystem::path& store_folder,
    const std::optional<std::filesystem::path>& runtime_folder);

// Decides the start's role and, for a first start, listens for later ones.
// With no configuration folder there is nothing to guard: the start-up hook
// reports that. A folder that cannot be made or locked leaves the start
// unguarded. One line goes to `diagnostics` when the start is unguarded for
// that reason, when a first start cannot listen, and when the holder never
// took the argument.
FolderClaim claim_profile_folder(const std::optional<std::filesystem::path>& config_folder,
                                 const std::optional<std::filesystem::path>& runtime_folder,
                                 std::string_view argument, std::ostream& diagnostics,
                                 std::chrono::milliseconds wait = handover_wait);

// The exit status of a start that ends without opening a window; nothing
// for a start that goes on.
std::optional<int> exit_status_without_window(StartRole role);

}  // namespace velmora::app
