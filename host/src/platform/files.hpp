#pragma once

// The file-system operations of the profile store, on POSIX. Error texts are
// the system's message for the error followed by " (os error N)".

#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace velmora::platform {

// The system's message for `error_number` and the number, as in
// "File exists (os error 17)".
std::string os_error_text(int error_number);

// Whether the path's metadata can be read (symbolic links followed).
bool path_exists(const std::filesystem::path& path);

// The whole content of a file, as bytes.
Result<std::string> read_file(const std::filesystem::path& path);

// Replaces the file's content so that a crash or a failed write never leaves
// it cut short: the text goes to a new file in the same directory, is flushed
// to the disk and renamed over the old file, and the directory is flushed. On
// failure the old file is left as it was and the new one removed.
Result<void> write_file_atomically(const std::filesystem::path& path, std::string_view content);

// Creates the directory and every missing directory above it; a directory
// that exists already counts as success.
Result<void> make_directory_with_parents(const std::filesystem::path& path);

// Removes the path: a directory with everything in it, or a single file. A
// symbolic link is removed itself and never followed, neither at `path` nor
// anywhere inside the tree.
Result<void> remove_tree(const std::filesystem::path& path);

// Renames `from` to `to`, replacing a file that stands at `to`.
Result<void> rename_path(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace velmora::platform
