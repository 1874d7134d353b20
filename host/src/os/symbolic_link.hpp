#pragma once

// Symbolic links by which a program says where it can be found. A link is
// read, never followed blindly: the reader checks the place it names first.

#include <filesystem>

#include "base/result.hpp"

namespace velmora::os {

// The target that the link at `link` names; fails when nothing or something
// other than a link is there.
Result<std::filesystem::path> read_symbolic_link(const std::filesystem::path& link);

// Makes `link` name `target` in one step, replacing a link or a socket that
// is there. Anything else at `link` is somebody's file: it stays, and this
// fails.
Result<void> replace_symbolic_link(const std::filesystem::path& link,
                                   const std::filesystem::path& target);

// Removes `link` when it is a link that names `target`, and nothing else.
void remove_symbolic_link_to(const std::filesystem::path& link,
                             const std::filesystem::path& target);

}  // namespace velmora::os
