#pragma once

// Who this process acts as, for what it makes and checks in shared places.

namespace velmora::os {

// The effective user id of this process.
unsigned effective_user_id();

}  // namespace velmora::os
