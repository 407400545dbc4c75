// SPDX-License-Identifier: MIT
// The right column: the memo's text is digested anew at every change.
#include "gui/message_boxes.h"
#include "text/language.h"
#include "text/text_helpers.h"
#include "jobs/digest_drivers.h"
#include "gui/comparison_view.h"
#include "gui/main_window.h"

namespace {

QString EmptyTextDigest() { return WidenText(DigestToHex(StringDigest(QByteArray()))); }

// The digest of the memo's single-byte text in one pass: each piece the memo gives (a line, or
// a line end) is checked and narrowed into a small buffer, digested whenever it passes a
// mebibyte, so the single-byte form is never built whole. False, with no digest, when a
// character lies beyond ISO 8859-1.
bool MemoDigest(const platform::TMemo& memo, MD5Digest& digest) {
    constexpr qsizetype kBuffer = 1 << 20;
    MD5Context context;
    MD5Init(context);
    QByteArray bytes;
    const auto digestBytes = [&] {
        MD5Update(context, bytes.constData(), static_cast<std::int32_t>(bytes.size()));
        bytes.clear();
    };
    const bool singleByte = memo.ReadText([&](QStringView piece) {
        if (!AppendSingleByteText(piece, bytes)) return false;
        if (bytes.size() >= kBuffer) digestBytes();
        return true;
    });
    if (!singleByte) return false;
    digestBytes();
    MD5Final(context, digest);
    return true;
}

}  // namespace

void TfrmMain::txtTextChange() {
    txtTextMD5Value->SetText(QString());
    txtTextMD5ValueCompare->SetText(QString());
    if (txtText->IsEmpty()) return;
    // Only ISO 8859-1 survives the single-byte form; anything beyond is refused, whole text and all.
    MD5Digest digest;
    if (!MemoDigest(*txtText, digest)) {
        ErrorBox(this, ChooseText(IsSwedish(), texts::kOnlyAnsi), QString());
        txtText->SetText(QString());
        return;
    }
    txtTextMD5Value->SetText(WidenText(DigestToHex(digest)));
}

void TfrmMain::txtTextKeyDown(int key, Qt::KeyboardModifiers modifiers) {
    // The empty text's digest is shown only on request. (Ctrl+A is the memo's own.)
    if (key == Qt::Key_F5 && modifiers == Qt::NoModifier && txtText->IsEmpty()) {
        txtTextMD5Value->SetText(EmptyTextDigest());
    }
}

void TfrmMain::txtTextMD5ValueCompareChange() {
    RunComparisonRule(txtTextMD5Value, txtTextMD5ValueCompare, lblTextStatus);
}
