#pragma once

#include "app/channel/command_call.hpp"
#include "app/program/shared_state.hpp"

namespace velmora::app {

// Runs the profile command named by `call` against the ProfileManager held in
// `state` and answers the call exactly once.
void dispatch_command(const SharedState& state, CommandCall call);

}  // namespace velmora::app
