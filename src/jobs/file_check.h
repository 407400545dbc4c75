// SPDX-License-Identifier: MIT
// The file check behind the Calculate button, without a window: the digest of the named file,
// or what kept it from one, with the message the user reads.
#pragma once

#include <QString>

#include "jobs/digest_drivers.h"

struct FileCheck {
    enum class Outcome {
        Digest,      // `digest` holds the file's digest
        NoName,      // the name is empty
        Missing,     // no regular file of that name, also one gone before it was opened
        CannotOpen,  // `path` and `reason` say which file and why
        CannotRead,
        Changed,     // the file's size changed while it was read
        Stopped,     // the listener asked it to stop
    };
    Outcome outcome = Outcome::Stopped;
    MD5Digest digest{};
    QString path;    // absolute, for CannotOpen, CannotRead and Changed
    QString reason;  // the system's words, for CannotOpen and CannotRead
};

// Digests the named file, reporting to `progress` as FileDigest does.
FileCheck CheckFile(const QString& fileName, DigestProgress* progress = nullptr);

// What the user reads of a failed check, in the language of `swedish`; empty for a digest and
// for a stop, which the window tells by itself.
QString FileCheckMessage(const FileCheck& check, bool swedish);
