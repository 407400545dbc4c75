// SPDX-License-Identifier: MIT
// The left column: choosing a file, digesting it with progress in the caption, comparing.
#include <QDragEnterEvent>
#include <QMimeData>

#include "common/language.h"
#include "common/text_helpers.h"
#include "digest/digest_drivers.h"
#include "main/comparison_view.h"
#include "main/main_window.h"
#include "platform/os/clock.h"
#include "platform/os/files.h"
#include "platform/qt/application.h"
#include "platform/qt/command_line.h"
#include "platform/qt/file_url.h"
#include "platform/qt/messages.h"

namespace {

// Takes a file name from Browse, a drop or the command line and carries it through the digest to
// the comparison with a signature. btnCalculateClick runs the digest as one call, and
// WMDigestProgress handles waiting events meanwhile, so other handlers can run in the middle of
// it. The BusySet controls are disabled for that time, which keeps a second digest from starting.
// Whatever goes wrong is gathered into one message text, shown once the window is back at rest.
QString MissingFileText() {
    return ChooseText(IsSwedish(), texts::kSpecifyExistingFile);
}

// The cast gives null for anything but an EReadError, and the reason then comes from the exception
// itself. The message is the failed operation, the path in quotes and the reason.
QString FileErrorText(const platform::EFileError& error) {
    const bool opening = error.operation() == platform::EFileError::Operation::Open;
    const auto* readError = dynamic_cast<const platform::EReadError*>(&error);
    const QString reason = readError && readError->fileChanged()
                               ? ChooseText(IsSwedish(), texts::kFileChanged)
                               : QString::fromStdString(error.reason());
    return ChooseText(IsSwedish(), opening ? texts::kCannotOpenFile : texts::kCannotReadFile) + QStringLiteral(" \"") +
           QString::fromStdU16String(error.path()) + QStringLiteral("\". ") + reason;
}

}  // namespace

QList<QWidget*> TfrmMain::BusySet() const {
    return {txtFileName, btnBrowse, txtMD5Value, txtMD5ValueCompare, btnCalculate, txtText, txtTextMD5Value,
            txtTextMD5ValueCompare};
}

// Inverts each control from its own state, so a second call restores what stood before the first.
// Calls must stay paired: one too many leaves the window disabled at rest.
void TfrmMain::FlipBusySet() {
    for (QWidget* control : BusySet()) control->setEnabled(!control->isEnabled());
}

void TfrmMain::ChooseFile(const QString& fileName) {
    txtFileName->SetText(fileName);
    txtMD5Value->SetText(QString());
    txtMD5ValueCompare->SetText(QString());
    // Set after both fields are emptied, so that Neutral has the last word over whatever their
    // changes set.
    ShowComparisonStatus(txtMD5ValueCompare, lblStatus, ComparisonStatus::Neutral);
    btnCalculate->setFocus();
}

void TfrmMain::btnBrowseClick() {
    QString fileName;
    if (platform::ExecuteOpenDialog(this, odOpenDialogTitle, odOpenDialogFilter, fileName)) ChooseFile(fileName);
}

void TfrmMain::btnCalculateClick() {
    const QString fileName = txtFileName->Text();
    if (fileName.isEmpty()) {
        ErrorBox(this, ChooseText(IsSwedish(), texts::kSpecifyFile), QString());
        return;
    }
    if (!platform::FileExists(fileName.toStdU16String())) {
        ErrorBox(this, MissingFileText(), QString());
        return;
    }
    txtMD5Value->SetText(QString());
    txtMD5ValueCompare->SetText(QString());
    ShowComparisonStatus(txtMD5ValueCompare, lblStatus, ComparisonStatus::Neutral);

    // Before ProcessMessages, so that a click already waiting there finds its control disabled.
    FlipBusySet();
    platform::ProcessMessages();
    if (platform::ApplicationTerminated()) return;
    platform::SetScreenCursor(platform::crHourGlass);
    const std::uint32_t start = platform::GetTickCount();

    MD5Digest digest;
    QString failure;
    // Stays Cancelled when FileDigest throws, which is why the failure text is tested before the
    // result further down; the other way round an error would pass as a silent stop.
    FileDigestResult result = FileDigestResult::Cancelled;
    // Cleared before the action is enabled: a request left from an earlier digest would end this
    // one, and clearing it later could lose a new one.
    platform::SetStopRequested(false);
    actStopDigest->setEnabled(true);
    try {
        // No regular file without an error: it was gone between the test above and the open.
        result = FileDigest(this, fileName, digest);
        if (result == FileDigestResult::NotARegularFile) failure = MissingFileText();
    } catch (const platform::EFileError& error) {
        failure = error.fileMissing() ? MissingFileText() : FileErrorText(error);
    }
    actStopDigest->setEnabled(false);
    // Closed meanwhile: the program ends without another word.
    if (platform::ApplicationTerminated()) return;
    if (!failure.isEmpty()) {
        // The controls are enabled again before the focus is set, since a disabled field cannot
        // take it.
        ReturnToRest();
        ErrorBox(this, failure, QString());
        txtFileName->setFocus();
        return;
    }
    // Stopped with Escape: back to rest as after an error, without a word.
    if (result == FileDigestResult::Cancelled) {
        ReturnToRest();
        txtFileName->setFocus();
        return;
    }
    txtMD5Value->SetText(WidenText(DigestToHex(digest)));
    // Read before the box opens, so that the time the box stands there is not counted.
    const std::uint32_t end = platform::GetTickCount();
    ReturnToRest();

    InfoBox(this,
            ChooseText(IsSwedish(), texts::kDoneTook) + FormatSeconds(start, end) +
                ChooseText(IsSwedish(), texts::kSeconds),
            QString());

    // F5 then does the fitting thing: load the signature file where there is one, else save it.
    const bool hasSignature = platform::FileExists(SignatureFileName(txtFileName->Text()).toStdU16String());
    PutCaretAfterText(hasSignature ? txtMD5ValueCompare : txtMD5Value);
}

void TfrmMain::PutCaretAfterText(platform::TEdit* field) {
    field->setFocus();
    field->SetSelStart(static_cast<int>(field->Text().size()));
    field->SetSelLength(0);
}

// Undoes the hourglass, the disabled controls and the percentage in the caption. It belongs once
// to each FlipBusySet that began a digest; the returns for a closed program leave it out.
void TfrmMain::ReturnToRest() {
    platform::SetScreenCursor(platform::crDefault);
    FlipBusySet();
    setWindowTitle(platform::ApplicationTitle());
}

void TfrmMain::WMDigestProgress(std::intptr_t wParam, std::intptr_t lParam) {
    if (lParam != 0) return;
    setWindowTitle(platform::ApplicationTitle() + QStringLiteral(" - ") +
                   QString::number(static_cast<std::int32_t>(wParam)) + QStringLiteral(" %..."));
    // Lets the new caption be painted and Escape or a close be handled while the digest is still
    // running.
    platform::ProcessMessages();
}

void TfrmMain::txtMD5ValueCompareChange() { RunComparisonRule(txtMD5Value, txtMD5ValueCompare, lblStatus); }

void TfrmMain::CommandLineStart() {
    for (int i = 1; i <= platform::ParamCount(); ++i) {
        const QString argument = platform::ParamStr(i);
        if (IsLanguageSwitch(argument)) continue;
        if (platform::FileExists(argument.toStdU16String())) {
            // Shown first, because the click carries the digest through before it returns.
            show();
            txtFileName->SetText(argument);
            btnCalculate->click();
            break;
        }
    }
}

// One file dropped from the file manager is taken as if chosen with Browse.
void TfrmMain::dragEnterEvent(QDragEnterEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    // btnBrowse is in BusySet, so its state tells whether a digest is running.
    if (btnBrowse->isEnabled() && urls.size() == 1 && urls.first().isLocalFile()) event->acceptProposedAction();
}

void TfrmMain::dropEvent(QDropEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    // Tested again, since a digest may have begun while the file was dragged over the window.
    if (!btnBrowse->isEnabled() || urls.size() != 1 || !urls.first().isLocalFile()) return;
    event->acceptProposedAction();
    ChooseFile(platform::LocalFileOfUrl(urls.first()));
}
