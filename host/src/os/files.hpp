#pragma once

// The file-system operations of the profile store, on POSIX. Error texts are
// the system's message for the error followed by " (os error N)".

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace velmora::os {

// The system's message for `error_number` and the number, as in
// "File exists (os error 17)".
std::string os_error_text(int error_number);

// "<what> <path>: <message> (os error N)", the form of every error that
// names the path it happened to, as in "cannot read /a/b: Permission denied
// (os error 13)".
Error path_error(std::string_view what, const std::filesystem::path& path, int error_number);

// Whether the path's metadata can be read (symbolic links followed).
bool path_exists(const std::filesystem::path& path);

// What read_regular_file found at a path.
enum class ReadOutcome {
  read,              // the whole content is in `content`
  missing,           // nothing at the path, or a directory above it is missing
  not_regular_file,  // a directory, FIFO, device or socket
  too_large,         // a regular file longer than the bound
  failed,            // the file could not be opened or read: `error` says why
};

struct FileRead {
  ReadOutcome outcome;
  std::string content;
  // The error number of the failed open or read.
  int error = 0;
};

// Reads a whole regular file of at most `max_bytes` bytes. A symbolic link
// to a regular file is followed. Nothing else is read: the path is opened
// without blocking (a FIFO without a writer would otherwise wait for ever)
// and refused unless it is a regular file, and the read stops past the bound
// even when the file grows while it is read.
FileRead read_regular_file(const std::filesystem::path& path, std::size_t max_bytes);

// Replaces the file's content so that a crash or a failed write never leaves
// it cut short: the text goes to a new file ".<name>.<pid>.<n>.tmp" in the
// same directory, is flushed to the disk and renamed over the old file, and
// the directory is flushed. On failure the old file is left as it was and the
// new one removed. Once the rename has succeeded the content counts as
// written: every reader sees it, and a failure to flush the directory only
// means that a power cut could still bring back the old file. The new file
// takes the permission bits of the regular file that it replaces, so that a
// user's chmod holds; a file that did not exist is made with mode 0600.
Result<void> write_file_atomically(const std::filesystem::path& path, std::string_view content);

// Removes the temporary files that write_file_atomically left beside `path`
// when a write was cut short (the process killed): the entries of its
// directory named exactly ".<name>.<pid>.<n>.tmp" that are regular files
// (links are never followed) and whose process no longer runs: another
// instance of the application may be saving at this moment. A file named
// with the calling process's own id is removed too, so call this before the
// process writes; such a file comes from an earlier process with that id.
// Failures are ignored: a leftover file harms nothing.
void remove_leftover_temporaries(const std::filesystem::path& path);

// Creates the directory and every missing directory above it, each with mode
// 0700 (less the umask); a directory that exists already counts as success
// and keeps its mode.
Result<void> make_directory_with_parents(const std::filesystem::path& path);

// Removes each empty directory directly inside `directory` whose name `keep`
// refuses. Anything else stays: a directory with something in it, a file, a
// symbolic link. Failures are ignored, as for leftover temporaries.
void remove_empty_subdirectories(const std::filesystem::path& directory,
                                 const std::function<bool(std::string_view)>& keep);

// Removes the path: a directory with everything in it, or a single file. A
// symbolic link is removed itself and never followed, neither at `path` nor
// anywhere inside the tree.
Result<void> remove_tree(const std::filesystem::path& path);

// Moves `from` out of the way to `to`, or to `to` followed by ".1", ".2",
// and so on: the first of these names that nothing holds. Nothing that
// exists is ever replaced, even when another process takes a name at the
// same moment. The result is false when there is nothing at `from` (a
// symbolic link counts as something and is moved itself).
Result<bool> move_to_free_name(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace velmora::os
