/*
 * Returns geteuid's result, converted to unsigned.
 */
#include "os/user_id.hpp"

#include <unistd.h>

namespace velmora::os {

unsigned effective_user_id() { return ::geteuid(); }

}  // namespace velmora::os
