#pragma once

// A start's claim on its profile folder (the configuration folder joined with
// the identifier): the first start locks the folder itself and listens for
// later starts in a private folder of its own, which it publishes by a link;
// a later start follows the link, checks what it names, hands its argument
// over and ends.

#include <chrono>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/handover/start_decision.hpp"
#include "os/folder_lock.hpp"
#include "os/local_socket.hpp"

namespace velmora::app {

// Where holders listen and where they publish that.
struct HolderPlaces {
  // $XDG_RUNTIME_DIR, where the private folder goes when it is there and
  // short enough for a socket path.
  std::optional<std::filesystem::path> runtime_folder;
  // Where it goes otherwise; also home to a folder of this user's links for
  // profile folders that cannot hold their own.
  std::filesystem::path temporary_folder = "/tmp";
  // The runtime folder that the system makes for the user at log-in
  // (/run/user/<uid>), whatever the environment says; the first home of
  // those links when it is there.
  std::filesystem::path user_runtime_folder;
};

// The places of this process's user.
HolderPlaces holder_places(const std::optional<std::filesystem::path>& runtime_folder);

// The name of the link inside the profile folder.
inline constexpr std::string_view published_link_name = "instance.socket";
// The socket's name inside the holder's private folder.
inline constexpr std::string_view private_socket_name = "socket";

// A place where the holder of a profile folder may publish its socket, and
// what the folder that holds the link must be.
struct PublishedPlace {
  enum class Folder {
    profile_folder,  // the profile folder itself, which needs no check
    private_folder,  // an existing folder of this user's only
    made_private,    // the same, made when missing
  };
  std::filesystem::path link;
  Folder folder;
};

// Where the holder of `store_folder`, whose identity is `identity`, may
// publish its socket, in the order tried: the profile folder itself, else a
// link named after the identity in the user's runtime folder or in the
// user's own folder under the temporary folder. A later start reads them in
// the same order.
std::vector<PublishedPlace> published_places(const std::filesystem::path& store_folder,
                                             std::string_view identity, const HolderPlaces& places);

// The holder's private folder and the link that names its socket. Going, it
// removes both, the link only while it still names this socket.
class Publication {
 public:
  explicit Publication(std::filesystem::path private_folder)
      : private_folder_(std::move(private_folder)) {}
  Publication(Publication&& other) noexcept;
  Publication& operator=(Publication&& other) noexcept;
  Publication(const Publication&) = delete;
  Publication& operator=(const Publication&) = delete;
  ~Publication();

  std::filesystem::path socket() const { return private_folder_ / private_socket_name; }
  const std::optional<std::filesystem::path>& link() const { return link_; }
  void set_link(std::filesystem::path link) { link_ = std::move(link); }

 private:
  void remove();

  std::filesystem::path private_folder_;
  std::optional<std::filesystem::path> link_;
};

struct FolderClaim {
  StartRole role = StartRole::unguarded;
  // A first start holds all three until it leaves. Declared in the order of
  // what outlives what, so that even without release_profile_folder() the
  // socket and its link go while the lock still says whose they are.
  std::optional<os::FolderLock> lock;
  std::optional<Publication> publication;
  std::optional<os::LocalListener> listener;
};

// Decides the start's role and, for a first start, listens for later ones.
// A start that takes the lock still hands over, as a later one, while a
// program listens at a published place: the lock file can be deleted under
// its holder. The first start removes the private folders of this profile
// folder in which no program listens, linked or not. With no configuration
// folder there is nothing to guard: the start-up hook reports that. A folder
// that cannot be made, or can neither be read nor written, leaves the start
// unguarded; one that is there but cannot be locked ends it. One line goes
// to `diagnostics` in those two cases, when a first start cannot listen or
// publish, and when the holder never took the argument.
FolderClaim claim_profile_folder(const std::optional<std::filesystem::path>& config_folder,
                                 const HolderPlaces& places, std::string_view argument,
                                 std::ostream& diagnostics,
                                 std::chrono::milliseconds wait = handover_wait);

// Gives the folder up, in this order: the socket and its link go first, so
// that no later start reaches a program on its way out, then the lock.
void release_profile_folder(FolderClaim& claim);

// The exit status of a start that ends without opening a window; nothing
// for a start that goes on.
std::optional<int> exit_status_without_window(StartRole role);

}  // namespace velmora::app
