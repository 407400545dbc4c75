// SPDX-License-Identifier: MIT
#include "jobs/file_check.h"

#include "text/language.h"
#include "platform/os/files.h"

// Folds the two ways a digest can end, a result code from FileDigest or a thrown file error, into
// one FileCheck, which FileCheckMessage later turns into text. Exceptions other than EFileError
// pass through to the caller. The message step opens no file: it relies on the path and reason
// stored when the error was caught.
FileCheck CheckFile(const QString& fileName, DigestProgress* progress) {
    using Outcome = FileCheck::Outcome;
    FileCheck check;
    if (fileName.isEmpty()) {
        check.outcome = Outcome::NoName;
        return check;
    }
    try {
        switch (FileDigest(fileName, check.digest, progress)) {
            case FileDigestResult::Written: check.outcome = Outcome::Digest; break;
            case FileDigestResult::NotARegularFile: check.outcome = Outcome::Missing; break;
            case FileDigestResult::Cancelled: check.outcome = Outcome::Stopped; break;
        }
    } catch (const platform::EFileError& error) {
        const auto* readError = dynamic_cast<const platform::EReadError*>(&error);
        // Tested first, so an error that says the file is missing gives Missing whichever
        // operation threw it; the message for that outcome then ignores the path and reason stored
        // below.
        if (error.fileMissing()) {
            check.outcome = Outcome::Missing;
        } else if (readError && readError->fileChanged()) {
            check.outcome = Outcome::Changed;
        } else {
            check.outcome = error.operation() == platform::EFileError::Operation::Open ? Outcome::CannotOpen
                                                                                        : Outcome::CannotRead;
        }
        check.path = QString::fromStdU16String(error.path());
        check.reason = QString::fromStdString(error.reason());
    }
    return check;
}

QString FileCheckMessage(const FileCheck& check, bool swedish) {
    using Outcome = FileCheck::Outcome;
    // With path /a/b, the result is the operation's text, then "/a/b" in quotes, a full stop and
    // the reason.
    const auto fileError = [&](const TextPair& operation, const QString& reason) {
        return ChooseText(swedish, operation) + QStringLiteral(" \"") + check.path + QStringLiteral("\". ") + reason;
    };
    switch (check.outcome) {
        case Outcome::Digest:
        case Outcome::Stopped: return {};
        case Outcome::NoName: return ChooseText(swedish, texts::kSpecifyFile);
        case Outcome::Missing: return ChooseText(swedish, texts::kSpecifyExistingFile);
        case Outcome::CannotOpen: return fileError(texts::kCannotOpenFile, check.reason);
        case Outcome::CannotRead: return fileError(texts::kCannotReadFile, check.reason);
        // Passes its own translated text in place of check.reason.
        case Outcome::Changed: return fileError(texts::kCannotReadFile, ChooseText(swedish, texts::kFileChanged));
    }
    return {};
}
