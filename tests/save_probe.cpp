// SPDX-License-Identifier: MIT
// Saves one file as F5 does, or with MODE (octal) as the file-manager verb writes its own files,
// so that a test can end it at a chosen system call (save_kill_test.sh).
// Usage: save_probe PATH CONTENT [MODE]; exit status 0 when saved.
#include <cstdlib>

#include "platform/os/files.h"
#include "platform/os/owned_files.h"
#include "platform/os/text_encoding.h"

int main(int argc, char** argv) {
    if (argc == 4) return platform::WriteOwnFile("probe", argv[1], argv[2], static_cast<mode_t>(std::strtoul(argv[3], nullptr, 8))) ? 1 : 0;
    if (argc != 3) return 2;
    return platform::ReplaceFileContents(platform::DecodeFileName(argv[1]), argv[2]) ? 0 : 1;
}
