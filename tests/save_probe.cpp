// SPDX-License-Identifier: MIT
// Saves one file as F5 does, so that a test can end it at a chosen system call (save_kill_test.sh).
// Usage: save_probe PATH CONTENT; exit status 0 when saved.
#include "platform/os/files.h"
#include "platform/os/text_encoding.h"

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    return platform::ReplaceFileContents(platform::DecodeFileName(argv[1]), argv[2]) ? 0 : 1;
}
