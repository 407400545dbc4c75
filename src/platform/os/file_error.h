// SPDX-License-Identifier: MIT
// The error raised when a file that exists cannot be opened or read through to its end.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>

namespace platform {

class EFileError : public std::runtime_error {
public:
    enum class Operation { Open, Read };

    EFileError(Operation operation, std::u16string absolutePath, std::string reason, bool fileMissing);

    Operation operation() const { return operation_; }
    const std::u16string& path() const { return path_; }  // absolute
    const std::string& reason() const { return reason_; }  // the operating system's words, UTF-8
    // The file was gone by the time it was opened (deleted or moved after it was looked for).
    bool fileMissing() const { return fileMissing_; }

private:
    Operation operation_;
    std::u16string path_;
    std::string reason_;
    bool fileMissing_;
};

// what(): Cannot open file "PATH". REASON
class EFOpenError : public EFileError {
public:
    EFOpenError(std::u16string absolutePath, std::string reason, bool fileMissing = false)
        : EFileError(Operation::Open, std::move(absolutePath), std::move(reason), fileMissing) {}
};

// what(): Cannot read file "PATH". REASON
class EReadError : public EFileError {
public:
    EReadError(std::u16string absolutePath, std::string reason)
        : EFileError(Operation::Read, std::move(absolutePath), std::move(reason), false) {}

    // The bytes read and the file's size at the end disagree: it was truncated or rewritten
    // while it was read, and what was read is neither its old content nor its new one.
    static EReadError Changed(std::u16string absolutePath) {
        EReadError error(std::move(absolutePath), "The file changed while it was read.");
        error.changed_ = true;
        return error;
    }
    bool fileChanged() const { return changed_; }

private:
    bool changed_ = false;
};

}  // namespace platform
