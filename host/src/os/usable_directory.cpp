#include "os/usable_directory.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "os/files.hpp"
#include "os/unique_fd.hpp"

namespace velmora::os {

Result<void> ensure_usable_directory(const std::filesystem::path& path) {
  if (auto created = make_directory_with_parents(path); !created) {
    return Error{"cannot create " + path.string() + ": " + created.error()};
  }
  // A probe file shows what a permission check alone would miss: a
  // read-only mount, an exhausted quota of inodes, a root-owned directory.
  std::string probe = (path / ".velmora-probe-XXXXXX").string();
  const UniqueFd fd(::mkstemp(probe.data()));
  if (!fd) {
    return path_error("cannot write in", path, errno);
  }
  ::unlink(probe.c_str());
  return {};
}

}  // namespace velmora::os
