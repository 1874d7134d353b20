#pragma once

namespace velmora::app {

// The exit status when the window has closed, a quit signal came, or a later
// start has handed its argument over.
inline constexpr int normal_exit_status = 0;
// The exit status of every start-up failure, after one report on the
// standard error stream.
inline constexpr int start_up_failure_status = 101;

}  // namespace velmora::app
