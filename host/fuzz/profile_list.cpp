// Feeds arbitrary text to the profiles.json reader. Whatever it accepts must
// survive a save: the file form of the list reads back as the same list.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "profiles/profile_json.hpp"
#include "profiles/profile_reader.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  velmora::Result<std::vector<velmora::profiles::Profile>> list =
      velmora::profiles::parse_profile_list(text);
  if (!list.ok()) return 0;
  const std::string saved = velmora::profiles::profile_list_file_text(*list);
  velmora::Result<std::vector<velmora::profiles::Profile>> reread =
      velmora::profiles::parse_profile_list(saved);
  if (!reread.ok() || *reread != *list) std::abort();
  // Saving what was read back gives the same text again.
  if (velmora::profiles::profile_list_file_text(*reread) != saved) std::abort();
  return 0;
}
