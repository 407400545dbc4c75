// SPDX-License-Identifier: MIT
// The standard streams of the modes that answer without a window (--check, --sum, --help, a
// refused option).
//
// Windows: the program is built for the window subsystem, so that Explorer, the verb and the
// Start menu start it without a console window, and so it has no console of its own. Each
// stream is then the file or pipe it was given (a redirection), else the console of the program
// that started it (a command prompt, or zorv-md5.com), else, when there is neither, what is
// written is shown in a message box as the program ends. The streams are binary: the lines are
// md5sum's, ending in LF, and a digest of standard input reads its bytes as they are. A console
// is given UTF-8, as the lists are, and its code pages are put back as the program ends.
#pragma once

namespace platform {

#if defined(_WIN32)
// Call once, before anything is read or written.
void ConnectStandardStreams();
#else
inline void ConnectStandardStreams() {}
#endif

}  // namespace platform
