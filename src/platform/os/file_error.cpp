// SPDX-License-Identifier: MIT
#include "platform/os/file_error.h"

#include "platform/os/text_encoding.h"

namespace platform {
namespace {

std::string EnglishText(EFileError::Operation operation, const std::u16string& path, const std::string& reason) {
    const char* verb = operation == EFileError::Operation::Open ? "open" : "read";
    return std::string("Cannot ") + verb + " file \"" + ToUtf8(path) + "\". " + reason;
}

}  // namespace

// The base class is built first, while the parameters are still whole; the members then take them
// by move. So what() holds the full sentence, and path() and reason() the separate pieces.
EFileError::EFileError(Operation operation, std::u16string absolutePath, std::string reason, bool fileMissing)
    : std::runtime_error(EnglishText(operation, absolutePath, reason)),
      operation_(operation),
      path_(std::move(absolutePath)),
      reason_(std::move(reason)),
      fileMissing_(fileMissing) {}

}  // namespace platform
