// SPDX-License-Identifier: MIT
// F5 in the left column's digest fields: save the digest beside the file, or load it back.
#include "gui/message_boxes.h"
#include "text/comparison.h"
#include "text/language.h"
#include "text/text_helpers.h"
#include "gui/main_window.h"
#include "platform/os/files.h"

namespace {
constexpr qsizetype kSignatureReadLimit = 64 * 1024;
}  // namespace

void TfrmMain::txtMD5ValueKeyDown(int key, Qt::KeyboardModifiers /*modifiers: any save too*/) {
    if (key != Qt::Key_F5) return;
    if (!platform::FileExists(txtFileName->Text().toStdU16String())) return;
    if (txtMD5Value->Text().size() != txtMD5Value->MaxLength()) return;
    const QString signature = SignatureFileName(txtFileName->Text());
    const platform::FileKind kind = platform::KindOfFile(signature.toStdU16String());
    if (kind == platform::FileKind::Special) {
        SaveFailed(ChooseText(IsSwedish(), texts::kNotARegularFile));
        return;
    }
    // A link is asked about like a file: saving replaces the link itself.
    const bool exists = kind == platform::FileKind::Regular || kind == platform::FileKind::Link;
    if (exists && !ConfirmBox(this, ChooseText(IsSwedish(), texts::kSignatureExists), QString())) return;
    // The old file is replaced by a rename, never deleted first, so a failed write loses nothing.
    // Where there was none, the new one takes the name only if it is still free.
    auto written = WriteTextFile(signature, txtMD5Value->Text(), exists ? platform::SaveMode::Replace
                                                                          : platform::SaveMode::CreateNew);
    if (!written && written.nameTaken()) {
        // Saved meanwhile by another window or program: asked as if it had been there.
        if (!ConfirmBox(this, ChooseText(IsSwedish(), texts::kSignatureExists), QString())) return;
        written = WriteTextFile(signature, txtMD5Value->Text(), platform::SaveMode::Replace);
    }
    if (!written) SaveFailed(QString::fromStdString(written.reason()));
}

void TfrmMain::SaveFailed(const QString& reason) {
    ErrorBox(this, ChooseText(IsSwedish(), texts::kSignatureNotSaved) + QLatin1Char(' ') + reason, QString());
}

void TfrmMain::txtMD5ValueCompareKeyDown(int key, Qt::KeyboardModifiers /*modifiers: any load too*/) {
    if (key != Qt::Key_F5) return;
    if (!platform::FileExists(txtFileName->Text().toStdU16String())) return;
    const QString signature = SignatureFileName(txtFileName->Text());
    if (!platform::FileExists(signature.toStdU16String())) {
        ErrorBox(this, ChooseText(IsSwedish(), texts::kNoSignatureFile), QString());
        return;
    }
    // Only the first 64 KiB: a longer file can never match a digest, and it must not fill the memory.
    txtMD5ValueCompare->SetText(ReadTextFile(signature, QString(), kSignatureReadLimit));
    PutCaretAfterText(txtMD5ValueCompare);
}
