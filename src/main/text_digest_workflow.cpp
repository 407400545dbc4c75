// The right column: the memo's text is digested anew at every change.
#include "comparison_view.h"
#include "digest_drivers.h"
#include "language.h"
#include "main_window.h"
#include "text_helpers.h"

namespace {

QString EmptyTextDigest() { return WidenText(DigestToHex(StringDigest(QByteArray()))); }

}  // namespace

void TfrmMain::txtTextChange() {
    txtTextMD5Value->SetText(QString());
    txtTextMD5ValueCompare->SetText(QString());
    const QString text = txtText->Text();
    if (text.isEmpty()) return;
    // Only ISO 8859-1 survives the single-byte form; anything beyond is refused, whole text and all.
    QByteArray bytes;
    if (!SingleByteText(text, bytes)) {
        ErrorBox(this,
                 ChooseText(IsSwedish(), QStringLiteral("Programmet är endast kompatibelt med ANSI-tecken."),
                            QStringLiteral("This program is only compatible with ANSI chars.")),
                 QString());
        txtText->SetText(QString());
        return;
    }
    txtTextMD5Value->SetText(WidenText(DigestToHex(StringDigest(bytes))));
}

void TfrmMain::txtTextKeyDown(int key, platform::TShiftState shift) {
    if (key == 'A' && shift == platform::ssCtrl) txtText->selectAll();
    // The empty text's digest is shown only on request.
    if (key == platform::vkF5 && shift == 0 && txtText->Text().isEmpty()) txtTextMD5Value->SetText(EmptyTextDigest());
}

void TfrmMain::txtTextMD5ValueCompareChange() {
    RunComparisonRule(txtTextMD5Value, txtTextMD5ValueCompare, lblTextStatus);
}
