#pragma once

// Reading the command line: the first argument after the program path is
// kept for the start-up hook; the others are never looked at.

#include <string>
#include <string_view>

#include "base/result.hpp"

namespace velmora::app {

// The kept argument: argv[1] as text, or the empty text when there is none.
// Fails when it is not valid UTF-8.
Result<std::string> kept_argument(int argc, const char* const* argv);

}  // namespace velmora::app
