#pragma once

// SIGXFSZ, which the kernel sends to a process that writes past its
// file-size limit (RLIMIT_FSIZE, `ulimit -f`). Its default action ends the
// process, so a save that outgrew the limit would kill the program in the
// middle of a command: no answer for the page, the temporary file and the
// published link left behind.
//
// Ignored, neither blocked nor handled. Ignored, the signal is discarded and
// the write fails with EFBIG, which the store reports as it reports a full
// disk. Blocked, it would stay pending until whatever unblocks it dies of
// it. A handler is reset at exec, so WebKit's helpers would still die of the
// limit; the ignored disposition is inherited across exec, and a helper that
// writes past the limit sees a failed write as the program does.

namespace velmora::os {

// Ignores SIGXFSZ for the whole process. Call from the program's first step,
// before any other thread exists.
void ignore_file_size_signal();

}  // namespace velmora::os
