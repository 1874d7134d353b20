/*
 * Settles which start owns a profile folder. It creates the folder, works out the lock and socket
 * paths, and hands decide_start two routes: take the lock file, or pass the encoded argument to
 * the holder's socket. The clock, pause and quit check are supplied from here. The lock route
 * writes the claim's lock and any lock error, which the switch reads once the role is known. A
 * first start then listens on the socket, and exit_status_without_window maps the roles that end
 * early to an exit status.
 */
#include "app/profile_folder_claim.hpp"

#include <cstdint>
#include <ostream>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "app/exit_status.hpp"
#include "app/handover_message.hpp"
#include "app/identity.hpp"
#include "os/files.hpp"
#include "os/quit_signals.hpp"

namespace velmora::app {
namespace {

// FNV-1a, 64 bits: short, stable across runs and builds, and enough to keep
// one user's folders apart.
std::string folder_tag(std::string_view text) {
  std::uint64_t hash = 14695981039346656037ull;
  for (unsigned char byte : text) {
    hash ^= byte;
    hash *= 1099511628211ull;
  }
  static constexpr char digits[] = "0123456789abcdef";
  std::string tag(16, '0');
  // Fills from the right, four bits per digit, so the most significant digit comes first. A hash
  // ending in 0x2f gives a tag ending in "2f", and a zero hash gives sixteen zeros.
  for (int i = 15; i >= 0; --i, hash >>= 4) tag[static_cast<std::size_t>(i)] = digits[hash & 0xf];
  return tag;
}

// One spelling per folder, so that "/a/b", "/a//b/" and a link to it share
// a socket as they share the lock file.
std::filesystem::path canonical_or_given(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::path canonical = std::filesystem::canonical(folder, error);
  // When resolving fails, the given spelling is used as is, so two spellings of one folder may
  // then get different socket names.
  return error ? folder : canonical;
}

}  // namespace

std::filesystem::path instance_lock_path(const std::filesystem::path& store_folder) {
  return store_folder / "instance.lock";
}

std::filesystem::path instance_socket_path(
    const std::filesystem::path& store_folder,
    const std::optional<std::filesystem::path>& runtime_folder) {
  if (!runtime_folder) return store_folder / "instance.socket";
  // The tag depends only on the path's native text, so the same folder always gives the same
  // socket name within one runtime folder.
  return *runtime_folder / (std::string(application_identifier) + "-" +
                            folder_tag(store_folder.native()) + ".socket");
}

FolderClaim claim_profile_folder(const std::optional<std::filesystem::path>& config_folder,
                                 const std::optional<std::filesystem::path>& runtime_folder,
                                 std::string_view argument, std::ostream& diagnostics,
                                 std::chrono::milliseconds wait) {
  FolderClaim claim;
  if (!config_folder) return claim;
  const std::filesystem::path folder = *config_folder / application_identifier;
  // Both callers return a claim whose role is unguarded: the early return leaves the default, and
  // the switch case has decide_start's unguarded role.
  auto unguarded = [&](const std::string& error) {
    diagnostics << "the profile folder cannot be locked, so later starts will open windows of "
                   "their own: "
                << error << '\n';
    return std::move(claim);
  };
  if (auto made = os::make_directory_with_parents(folder); !made) {
    return unguarded("cannot create " + folder.string() + ": " + made.error());
  }

  // A runtime folder that is not there helps no one; both sides of a
  // hand-over see the same and fall back alike.
  std::optional<std::filesystem::path> runtime = runtime_folder;
  std::error_code ignored;
  if (runtime && !std::filesystem::is_directory(*runtime, ignored)) runtime.reset();
  const std::filesystem::path lock_path = instance_lock_path(folder);
  const std::filesystem::path socket_path =
      instance_socket_path(canonical_or_given(folder), runtime);
  const std::string message = encode_handover(argument);

  // Set only when try_lock fails outright, and reported through unguarded() once decide_start
  // returns unguarded.
  std::string lock_error;
  const StartRoutes routes{
      .try_lock =
          [&] {
            auto attempt = os::try_lock_file(lock_path);
            if (!attempt) {
              lock_error = attempt.error();
              return LockAttempt::unusable;
            }
            if (!*attempt) return LockAttempt::held_elsewhere;
            // The lock is stored straight into the claim, so a first start keeps holding it after
            // this lambda returns.
            claim.lock = std::move(**attempt);
            return LockAttempt::taken;
          },
      .hand_over =
          [&](SteadyTime deadline) {
            auto reply = os::exchange_with_local_listener(socket_path, message, 1, deadline,
                                                          os::quit_signal_pending);
            // Counts as handed over only when the holder replies with exactly the one
            // acknowledgement byte; no reply, a failed exchange or any other byte gives false.
            return reply && *reply == std::string_view(&handover_acknowledgement, 1);
          },
      .quit_requested = os::quit_signal_pending,
      .now = [] { return std::chrono::steady_clock::now(); },
      .pause = [](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); },
  };
  // The routes capture this function's locals by reference, so they are valid only during this
  // call.
  claim.role = decide_start(routes, wait);

  switch (claim.role) {
    case StartRole::first:
      // A failed listen keeps the first role and the lock; the start goes on, only later starts
      // cannot hand their argument to it.
      if (auto listener = os::LocalListener::listen_at(socket_path)) {
        claim.listener = std::move(*listener);
      } else {
        diagnostics << "later starts cannot hand their argument to this program: "
                    << listener.error() << '\n';
      }
      break;
    case StartRole::unguarded:
      return unguarded(lock_error);
    case StartRole::folder_busy:
      diagnostics << "another program holds the profile folder " << folder.string()
                  << " and did not take this start's argument within "
                  << std::chrono::duration_cast<std::chrono::seconds>(wait).count() << " seconds\n";
      break;
    case StartRole::handed_over:
    case StartRole::quit:
      break;
  }
  return claim;
}

// first and unguarded go on to open a window, so they get no status.
std::optional<int> exit_status_without_window(StartRole role) {
  switch (role) {
    case StartRole::handed_over:
    case StartRole::quit:
      return normal_exit_status;
    case StartRole::folder_busy:
      return start_up_failure_status;
    case StartRole::first:
    case StartRole::unguarded:
      break;
  }
  return std::nullopt;
}

}  // namespace velmora::app
