/*
 * Copies argv[1] into a string and refuses it unless it is valid UTF-8; a null argv[1] counts as
 * no argument, and later arguments are never read.
 */
#include "app/composition/command_line.hpp"

#include "base/utf8.hpp"

namespace velmora::app {

Result<std::string> kept_argument(int argc, const char* const* argv) {
  if (argc < 2 || argv[1] == nullptr) return std::string();
  std::string argument(argv[1]);
  if (!is_valid_utf8(argument)) {
    return Error{
        "failed to convert a command-line argument: the first argument is not valid UTF-8"};
  }
  return argument;
}

}  // namespace velmora::app
