#include "app/handover/profile_folder_claim.hpp"

#include <ostream>
#include <string>
#include <utility>

#include "app/handover/handover_message.hpp"
#include "app/program/exit_status.hpp"
#include "app/program/identity.hpp"
#include "os/files.hpp"
#include "os/folder_identity.hpp"
#include "os/private_folder.hpp"
#include "os/quit_signals.hpp"
#include "os/symbolic_link.hpp"
#include "os/user_id.hpp"

namespace velmora::app {
namespace {

// The name of the published link outside the profile folder, keyed by the
// folder's identity.
std::string keyed_name(std::string_view identity) {
  return std::string(application_identifier) + "-" + std::string(identity);
}

// The start of every private folder's name for one profile folder, so that
// a link can only lead to the holder of that folder, never astray to the
// holder of another.
std::string private_folder_prefix(std::string_view identity) { return keyed_name(identity) + "-"; }

bool is_private_socket_of(const std::filesystem::path& target, std::string_view prefix) {
  return target.filename() == private_socket_name &&
         target.parent_path().filename().string().starts_with(prefix) &&
         os::check_private_folder(target.parent_path()).ok();
}

// The socket that `place` names, when it leads to a private folder of this
// user made for this profile folder; a link outside the profile folder must
// itself sit in a private folder.
std::optional<std::filesystem::path> published_socket(const PublishedPlace& place,
                                                      std::string_view prefix) {
  if (place.folder != PublishedPlace::Folder::profile_folder &&
      !os::check_private_folder(place.link.parent_path())) {
    return std::nullopt;
  }
  auto target = os::read_symbolic_link(place.link);
  if (!target || !is_private_socket_of(*target, prefix)) return std::nullopt;
  return *target;
}

// Whether a program listens at a place where holders of this profile folder
// publish. Every place is tried: the first that names a socket may name one
// that a killed holder left.
bool holder_listens(const std::vector<PublishedPlace>& places, std::string_view prefix) {
  for (const PublishedPlace& place : places) {
    const auto socket = published_socket(place, prefix);
    if (socket && os::someone_listens_at(*socket)) return true;
  }
  return false;
}

// A start on the profile folder: its lock, and its holder at the places
// where holders publish.
class ProfileFolderStart final : public StartSystem {
 public:
  ProfileFolderStart(const std::filesystem::path& folder, std::string_view identity,
                     const HolderPlaces& places, std::string_view argument)
      : folder_(folder),
        prefix_(private_folder_prefix(identity)),
        candidates_(published_places(folder, identity, places)),
        message_(encode_handover(argument)) {}

  os::FolderLockAttempt::Outcome try_lock() override {
    using Outcome = os::FolderLockAttempt::Outcome;
    auto attempt = os::try_lock_folder(folder_);
    // The lock file can be deleted or replaced while its holder runs, and
    // one start's lock on the folder can fail where the holder's worked: a
    // start is the first only once no program listens at the published
    // places. One that does is handed the argument as any holder is.
    if (attempt.outcome == Outcome::taken && holder_listens(candidates_, prefix_)) {
      return Outcome::held_elsewhere;
    }
    lock = std::move(attempt.lock);
    error = std::move(attempt.error);
    return attempt.outcome;
  }

  bool hand_over(SteadyTime deadline) override {
    // A place may name a socket that a killed holder left; the next one may
    // be where the living holder published.
    for (const PublishedPlace& place : candidates_) {
      const auto socket = published_socket(place, prefix_);
      if (!socket) continue;
      auto reply =
          os::exchange_with_local_listener(*socket, message_, 1, deadline, os::quit_signal_pending);
      if (reply && *reply == std::string_view(&handover_acknowledgement, 1)) return true;
    }
    return false;
  }

  // The lock once taken; why it could not be taken.
  std::optional<os::FolderLock> lock;
  std::string error;

 private:
  std::filesystem::path folder_;
  std::string prefix_;
  std::vector<PublishedPlace> candidates_;
  std::string message_;
};

// Under the claim: removes this profile folder's private folders in which no
// program listens, from both places where they are made, whether a link
// names them or not; a holder killed before it published leaves one that no
// link names.
void remove_abandoned_folders(const HolderPlaces& places, std::string_view prefix) {
  std::vector<std::filesystem::path> bases{places.temporary_folder};
  if (places.runtime_folder && *places.runtime_folder != places.temporary_folder) {
    bases.push_back(*places.runtime_folder);
  }
  for (const std::filesystem::path& base : bases) {
    for (const std::filesystem::path& folder : os::private_folders_in(base, prefix)) {
      if (!os::someone_listens_at(folder / private_socket_name)) {
        os::remove_private_folder(folder);
      }
    }
  }
}

// A private folder of a socket path that fits, in the runtime folder when
// there is one, else in the temporary folder.
Result<std::filesystem::path> make_listening_folder(const HolderPlaces& places,
                                                    std::string_view prefix) {
  // The folder's name is the prefix and six random characters.
  const std::size_t tail = prefix.size() + 6 + 1 + private_socket_name.size();
  std::error_code ignored;
  if (places.runtime_folder && std::filesystem::is_directory(*places.runtime_folder, ignored) &&
      places.runtime_folder->native().size() + 1 + tail <= os::local_socket_path_limit) {
    if (auto made = os::make_private_folder(*places.runtime_folder, prefix)) return made;
  }
  return os::make_private_folder(places.temporary_folder, prefix);
}

// Under the claim: removes what killed holders of this folder left at every
// place, also in folders elsewhere that their links name, and publishes the
// new socket at the first place that takes it.
Result<void> publish(Publication& publication, const std::vector<PublishedPlace>& places,
                     std::string_view prefix) {
  std::string errors;
  for (const PublishedPlace& place : places) {
    const auto old = published_socket(place, prefix);
    if (old && *old != publication.socket() && !os::someone_listens_at(*old)) {
      os::remove_private_folder(old->parent_path());
    }
    if (publication.link()) {
      if (old) os::remove_symbolic_link_to(place.link, *old);
      continue;
    }
    Result<void> ready{};
    if (place.folder == PublishedPlace::Folder::made_private) {
      ready = os::ensure_private_folder(place.link.parent_path());
    } else if (place.folder == PublishedPlace::Folder::private_folder) {
      ready = os::check_private_folder(place.link.parent_path());
    }
    if (ready) ready = os::replace_symbolic_link(place.link, publication.socket());
    if (ready) {
      publication.set_link(place.link);
    } else {
      errors += (errors.empty() ? "" : "; ") + ready.error();
    }
  }
  if (!publication.link()) return Error{errors};
  return {};
}

std::optional<Publication> listen_and_publish(FolderClaim& claim,
                                              const std::filesystem::path& store_folder,
                                              const HolderPlaces& places, std::string_view identity,
                                              std::ostream& diagnostics) {
  auto cannot = [&](const std::string& error) {
    diagnostics << "later starts cannot hand their argument to this program: " << error << '\n';
    return std::nullopt;
  };
  const std::string prefix = private_folder_prefix(identity);
  remove_abandoned_folders(places, prefix);
  auto folder = make_listening_folder(places, prefix);
  if (!folder) return cannot(folder.error());
  Publication publication(std::move(*folder));
  auto listener = os::LocalListener::listen_at(publication.socket());
  if (!listener) return cannot(listener.error());
  if (auto published =
          publish(publication, published_places(store_folder, identity, places), prefix);
      !published) {
    return cannot(published.error());
  }
  claim.listener = std::move(*listener);
  return publication;
}

}  // namespace

HolderPlaces holder_places(const std::optional<std::filesystem::path>& runtime_folder) {
  return HolderPlaces{
      .runtime_folder = runtime_folder,
      .temporary_folder = "/tmp",
      .user_runtime_folder =
          std::filesystem::path("/run/user") / std::to_string(os::effective_user_id()),
  };
}

std::vector<PublishedPlace> published_places(const std::filesystem::path& store_folder,
                                             std::string_view identity,
                                             const HolderPlaces& places) {
  using Folder = PublishedPlace::Folder;
  const std::string keyed = keyed_name(identity);
  const std::string users_own =
      std::string(application_identifier) + "-" + std::to_string(os::effective_user_id());
  return {
      {store_folder / published_link_name, Folder::profile_folder},
      {places.user_runtime_folder / keyed, Folder::private_folder},
      {places.temporary_folder / users_own / keyed, Folder::made_private},
  };
}

Publication::Publication(Publication&& other) noexcept
    : private_folder_(std::exchange(other.private_folder_, {})),
      link_(std::exchange(other.link_, std::nullopt)) {}

Publication& Publication::operator=(Publication&& other) noexcept {
  if (this != &other) {
    remove();
    private_folder_ = std::exchange(other.private_folder_, {});
    link_ = std::exchange(other.link_, std::nullopt);
  }
  return *this;
}

Publication::~Publication() { remove(); }

void Publication::remove() {
  if (private_folder_.empty()) return;
  if (link_) os::remove_symbolic_link_to(*link_, socket());
  os::remove_private_folder(private_folder_);
}

FolderClaim claim_profile_folder(const std::optional<std::filesystem::path>& config_folder,
                                 const HolderPlaces& places, std::string_view argument,
                                 std::ostream& diagnostics, std::chrono::milliseconds wait) {
  FolderClaim claim;
  if (!config_folder) return claim;
  const std::filesystem::path folder = *config_folder / application_identifier;
  auto unguarded = [&](const std::string& error) {
    diagnostics << "the profile folder cannot be locked, so later starts will open windows of "
                   "their own: "
                << error << '\n';
    return std::move(claim);
  };
  if (auto made = os::make_directory_with_parents(folder); !made) {
    return unguarded("cannot create " + folder.string() + ": " + made.error());
  }
  auto identity = os::folder_identity(folder);
  if (!identity) return unguarded(identity.error());
  ProfileFolderStart start(folder, *identity, places, argument);
  claim.role = decide_start(start, wait);
  claim.lock = std::move(start.lock);

  switch (claim.role) {
    case StartRole::first:
      claim.publication = listen_and_publish(claim, folder, places, *identity, diagnostics);
      break;
    case StartRole::unguarded:
      return unguarded(start.error);
    case StartRole::unclaimable:
      diagnostics << "cannot claim the profile folder: " << start.error << '\n';
      break;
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

void release_profile_folder(FolderClaim& claim) {
  claim.listener.reset();
  claim.publication.reset();
  claim.lock.reset();
}

std::optional<int> exit_status_without_window(StartRole role) {
  switch (role) {
    case StartRole::handed_over:
    case StartRole::quit:
      return normal_exit_status;
    case StartRole::folder_busy:
    case StartRole::unclaimable:
      return start_up_failure_status;
    case StartRole::first:
    case StartRole::unguarded:
      break;
  }
  return std::nullopt;
}

}  // namespace velmora::app
