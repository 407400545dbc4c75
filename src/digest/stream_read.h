// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdio>

// The next bytes of a stream (standard input), 0 at its end or on an error (std::ferror tells).
// An end once met is the end: glibc's fread reads again after it, so on a terminal the Ctrl-D
// that ended what was typed would be passed over and a second one needed, as gnulib's md5_stream
// guards against too. The caller clears the end (std::clearerr) when it is done with the stream,
// so that a later "-" reads on.
inline std::size_t ReadStreamPiece(std::FILE* stream, void* buffer, std::size_t size) {
    return std::feof(stream) ? 0 : std::fread(buffer, 1, size, stream);
}
