#include "os/files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <system_error>

#include "os/unique_fd.hpp"

namespace velmora::os {
namespace {

Error os_error(int error_number) { return Error{os_error_text(error_number)}; }

// A directory stream, closed with its owner like a UniqueFd.
struct CloseDirectory {
  void operator()(DIR* listing) const { ::closedir(listing); }
};
using DirectoryListing = std::unique_ptr<DIR, CloseDirectory>;

// Writes every byte, going on after short writes and interruptions.
int write_all(int fd, std::string_view content) {
  while (!content.empty()) {
    ssize_t written = ::write(fd, content.data(), content.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    content.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

// The start of every temporary name for `path`: ".<name>.".
std::string temporary_prefix(const std::filesystem::path& path) {
  return "." + path.filename().string() + ".";
}

// Opens a new file beside `path` that no other writer uses: several processes
// of the application may save at the same moment. Mode 0600: what the store
// keeps (e-mail addresses among it) is the user's alone.
UniqueFd open_temporary_beside(const std::filesystem::path& path,
                               std::filesystem::path& temporary) {
  static std::atomic<unsigned> counter{0};
  const std::filesystem::path directory = path.parent_path();
  const std::string stem = temporary_prefix(path) + std::to_string(::getpid()) + ".";
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary = directory / (stem + std::to_string(counter.fetch_add(1)) + ".tmp");
    UniqueFd fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (fd || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return UniqueFd();
}

// Makes a rename inside `directory` durable. The rename has already taken
// effect for every reader, so a failure here is not reported.
void sync_directory(const std::filesystem::path& directory) {
  const std::filesystem::path name = directory.empty() ? "." : directory;
  const UniqueFd fd(::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd) return;
  ::fsync(fd.get());
}

// A run of decimal digits that fits a process id, or nothing.
std::optional<pid_t> parse_process_id(std::string_view digits) {
  if (digits.empty() || digits.size() > 10) return std::nullopt;
  if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  std::int64_t value = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (value > std::numeric_limits<pid_t>::max()) return std::nullopt;
  return static_cast<pid_t>(value);
}

// The process id in `name` when it is "<prefix><pid>.<n>.tmp" exactly.
std::optional<pid_t> temporary_owner(std::string_view name, std::string_view prefix) {
  constexpr std::string_view suffix = ".tmp";
  if (name.size() <= prefix.size() + suffix.size() || !name.starts_with(prefix) ||
      !name.ends_with(suffix)) {
    return std::nullopt;
  }
  std::string_view middle = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  const std::size_t dot = middle.find('.');
  if (dot == std::string_view::npos) return std::nullopt;
  const std::optional<pid_t> pid = parse_process_id(middle.substr(0, dot));
  const std::string_view counter = middle.substr(dot + 1);
  if (!pid || counter.empty() ||
      !std::all_of(counter.begin(), counter.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  return pid;
}

// Whether another process with this id runs now. A process that we may not
// signal still exists.
bool other_process_runs(pid_t pid) {
  if (pid <= 0 || pid == ::getpid()) return false;
  return ::kill(pid, 0) == 0 || errno == EPERM;
}

// rename without replacing `to`. Where the file system cannot do that in one
// step, a check comes first; only a name taken between the two can then be
// replaced, and the names tried here are the store's own.
int rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
  struct stat status {};
  if (::lstat(to.c_str(), &status) == 0) {
    errno = EEXIST;
    return -1;
  }
  if (errno != ENOENT) return -1;
  return ::rename(from.c_str(), to.c_str());
}

}  // namespace

std::string os_error_text(int error_number) {
  return std::string(std::strerror(error_number)) + " (os error " + std::to_string(error_number) +
         ")";
}

Error path_error(std::string_view what, const std::filesystem::path& path, int error_number) {
  return Error{std::string(what) + " " + path.string() + ": " + os_error_text(error_number)};
}

bool path_exists(const std::filesystem::path& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0;
}

FileRead read_regular_file(const std::filesystem::path& path, std::size_t max_bytes) {
  // O_NONBLOCK lets a FIFO open at once; O_NOCTTY keeps a terminal from
  // becoming ours. Neither changes how a regular file is read.
  const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd.get() < 0) {
    const int error = errno;
    if (error == ENOENT || error == ENOTDIR) return {ReadOutcome::missing, {}};
    return {ReadOutcome::failed, {}, error};
  }
  struct stat status {};
  if (::fstat(fd.get(), &status) != 0) return {ReadOutcome::failed, {}, errno};
  if (!S_ISREG(status.st_mode)) return {ReadOutcome::not_regular_file, {}};
  if (static_cast<std::uint64_t>(status.st_size) > max_bytes) return {ReadOutcome::too_large, {}};

  std::string content;
  content.reserve(static_cast<std::size_t>(status.st_size));
  char buffer[65536];
  for (;;) {
    ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      return {ReadOutcome::failed, {}, errno};
    }
    if (got == 0) break;
    // The file may have grown since fstat.
    if (static_cast<std::size_t>(got) > max_bytes - content.size()) {
      return {ReadOutcome::too_large, {}};
    }
    content.append(buffer, static_cast<std::size_t>(got));
  }
  return {ReadOutcome::read, std::move(content)};
}

Result<void> write_file_atomically(const std::filesystem::path& path, std::string_view content) {
  std::filesystem::path temporary;
  UniqueFd fd = open_temporary_beside(path, temporary);
  if (!fd) return os_error(errno);
  // The permission bits of the file replaced, exactly: the umask played no
  // part when the user set them.
  int error = 0;
  struct stat replaced {};
  if (::stat(path.c_str(), &replaced) == 0 && S_ISREG(replaced.st_mode) &&
      ::fchmod(fd.get(), replaced.st_mode & 0777) != 0) {
    error = errno;
  }
  if (error == 0) error = write_all(fd.get(), content);
  if (error == 0 && ::fsync(fd.get()) != 0) error = errno;
  // Closed here rather than by the owner: a failed close can mean lost data.
  if (::close(fd.release()) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temporary.c_str());
    return os_error(error);
  }
  sync_directory(path.parent_path());
  return {};
}

void remove_leftover_temporaries(const std::filesystem::path& path) {
  const std::filesystem::path directory =
      path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path();
  const DirectoryListing listing(::opendir(directory.c_str()));
  if (!listing) return;
  const std::string prefix = temporary_prefix(path);
  const int directory_fd = ::dirfd(listing.get());
  while (const dirent* entry = ::readdir(listing.get())) {
    const std::optional<pid_t> owner = temporary_owner(entry->d_name, prefix);
    if (!owner || other_process_runs(*owner)) continue;
    // unlinkat never follows a link and never removes a directory, so the
    // check only keeps anything but a regular file from being removed.
    struct stat status {};
    if (::fstatat(directory_fd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(status.st_mode)) {
      continue;
    }
    ::unlinkat(directory_fd, entry->d_name, 0);
  }
}

Result<void> make_directory_with_parents(const std::filesystem::path& path) {
  if (path.empty()) return os_error(ENOENT);
  if (::mkdir(path.c_str(), 0700) == 0) return {};
  int error = errno;
  if (error == ENOENT) {
    const std::filesystem::path parent = path.parent_path();
    if (!parent.empty() && parent != path) {
      Result<void> made_parent = make_directory_with_parents(parent);
      if (!made_parent.ok()) return made_parent;
      if (::mkdir(path.c_str(), 0700) == 0) return {};
      error = errno;
    }
  }
  // Another process may have made it meanwhile; a directory is all we need.
  struct stat status {};
  if (::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) return {};
  return os_error(error);
}

void remove_empty_subdirectories(const std::filesystem::path& directory,
                                 const std::function<bool(std::string_view)>& keep) {
  const DirectoryListing listing(::opendir(directory.c_str()));
  if (!listing) return;
  const int directory_fd = ::dirfd(listing.get());
  while (const dirent* entry = ::readdir(listing.get())) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == ".." || keep(name)) continue;
    // AT_REMOVEDIR removes nothing but an empty directory, and a link is
    // never followed, so what holds anything stays, whatever it is.
    ::unlinkat(directory_fd, entry->d_name, AT_REMOVEDIR);
  }
}

Result<void> remove_tree(const std::filesystem::path& path) {
  // remove_all looks at each entry without following links: a link, here or
  // deeper in the tree, is removed as a link and its target stays untouched.
  std::error_code error;
  std::filesystem::remove_all(path, error);
  if (error) return os_error(error.value());
  return {};
}

Result<bool> move_to_free_name(const std::filesystem::path& from, const std::filesystem::path& to) {
  struct stat status {};
  if (::lstat(from.c_str(), &status) != 0) {
    // Only a missing file is nothing to move. A directory above it that is
    // no directory now may well be one again later, with the file inside.
    if (errno == ENOENT) return false;
    return os_error(errno);
  }
  // Far more names than anyone keeps; the bound only ends the search.
  constexpr unsigned max_suffix = 100000;
  for (unsigned suffix = 0; suffix <= max_suffix; ++suffix) {
    std::filesystem::path target = to;
    if (suffix > 0) target += "." + std::to_string(suffix);
    if (rename_no_replace(from, target) == 0) return true;
    const int error = errno;
    if (error == EEXIST) continue;
    // Something else may have taken the path away meanwhile.
    if (error == ENOENT && ::lstat(from.c_str(), &status) != 0 && errno == ENOENT) return false;
    return os_error(error);
  }
  return os_error(EEXIST);
}

}  // namespace velmora::os
