/*
 * Gives a path's native form as UTF-8 text through utf8_lossy.
 */
#include "profiles/path_text.hpp"

#include "base/utf8.hpp"

namespace velmora::profiles {

std::string path_text(const std::filesystem::path& path) { return utf8_lossy(path.native()); }

}  // namespace velmora::profiles
