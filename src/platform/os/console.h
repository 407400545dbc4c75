// SPDX-License-Identifier: MIT
// The standard streams of the modes that answer without a window (--check, --sum, --help, a
// refused option).
//
// Windows: the program is built for the window subsystem, so that Explorer, the verb and the
// Start menu start it without a console window, and so it has no console of its own. Each
// stream is then the file or pipe it was given (a redirection, or zorv-md5.com's handles), else
// the console of the program that started it (a command prompt), else, where there is neither
// (a shortcut, the Run box), what it writes is shown in a box when it ends. The streams are
// binary: the lines are md5sum's, ending in LF, and a digest of standard input reads its bytes
// as they are. A console is set to UTF-8, as the lists are, while the program runs.
#pragma once

namespace platform {

#if defined(_WIN32)
// Call once, before anything is read or written. Where the C library holds no descriptor for a
// stream, the program is run once more with the stream given, and this one ends with its status.
void ConnectStandardStreams();
#else
inline void ConnectStandardStreams() {}
#endif

}  // namespace platform
