// SPDX-License-Identifier: MIT
// The left column: choosing a file, digesting it with progress in the caption, comparing.
#include <QDragEnterEvent>
#include <QMimeData>

#include <QGuiApplication>

#include <utility>

#include "gui/start_file.h"
#include "gui/message_boxes.h"
#include "text/language.h"
#include "text/text_helpers.h"
#include "jobs/digest_drivers.h"
#include "gui/comparison_view.h"
#include "gui/file_digest_job.h"
#include "gui/main_window.h"
#include "platform/os/clock.h"
#include "platform/os/files.h"
#include "platform/qt/application.h"
#include "platform/qt/file_url.h"

QList<QWidget*> TfrmMain::BusySet() const {
    return {txtFileName, btnBrowse, txtMD5Value, txtMD5ValueCompare, btnCalculate, txtText, txtTextMD5Value,
            txtTextMD5ValueCompare};
}

void TfrmMain::SetMode(Mode mode) {
    if (mode == mode_) return;
    mode_ = mode;
    const bool resting = mode == Mode::AtRest;
    for (QWidget* control : BusySet()) control->setEnabled(resting);
    actStopDigest->setEnabled(!resting || btnCalculate->isDown());
    if (resting) {
        QGuiApplication::restoreOverrideCursor();
        setWindowTitle(platform::ApplicationTitle());
    } else {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
}

void TfrmMain::ChooseFile(const QString& fileName) {
    txtFileName->SetText(fileName);
    txtMD5Value->setPlaceholderText(QString());
    txtMD5Value->SetText(QString());
    txtMD5ValueCompare->SetText(QString());
    ShowComparisonStatus(txtMD5ValueCompare, lblStatus, ComparisonStatus::Neutral);
    btnCalculate->setFocus();
}

void TfrmMain::btnBrowseClick() {
    // The dialog opens where the file named so far lies.
    QString fileName = txtFileName->Text();
    if (platform::ExecuteOpenDialog(this, odOpenDialogTitle, odOpenDialogFilter, IsSwedish(), fileName)) ChooseFile(fileName);
}

void TfrmMain::btnCalculateClick() {
    if (mode_ != Mode::AtRest) return;
    // Escape came after the press: the digest this click would start is stopped before it starts.
    if (std::exchange(stopBeforeClick_, false)) return;
    const QString fileName = txtFileName->Text();
    // The name is tested before anything changes; a file gone before its open is told at the end.
    if (fileName.isEmpty() || !platform::FileExists(fileName.toStdU16String())) {
        FileCheck refused;
        refused.outcome = fileName.isEmpty() ? FileCheck::Outcome::NoName : FileCheck::Outcome::Missing;
        ErrorBox(this, FileCheckMessage(refused, IsSwedish()), QString());
        return;
    }
    txtMD5Value->setPlaceholderText(QString());
    txtMD5Value->SetText(QString());
    txtMD5ValueCompare->SetText(QString());
    ShowComparisonStatus(txtMD5ValueCompare, lblStatus, ComparisonStatus::Neutral);
    SetMode(Mode::Digesting);
    digestStart_ = platform::GetTickCount();
    digest_ = digestJob_->Start(fileName);
}

void TfrmMain::actStopDigestExecute() {
    if (mode_ == Mode::AtRest) {
        stopBeforeClick_ = btnCalculate->isDown();
        return;
    }
    // At rest at once: the digest is let go, whatever its read is doing, and says nothing more
    // than a greyed word in the empty field where its digest would have been.
    digestJob_->Stop();
    SetMode(Mode::AtRest);
    txtMD5Value->setPlaceholderText(ChooseText(IsSwedish(), texts::kDigestStopped));
    txtFileName->setFocus();
}

void TfrmMain::FileDigestFinished(std::uint64_t digest, const FileCheck& check) {
    // Stopped, or closed meanwhile: the program ends without another word.
    if (closed_ || digest != digest_ || mode_ != Mode::Digesting) return;
    const std::uint32_t end = platform::GetTickCount();
    SetMode(Mode::AtRest);
    if (check.outcome != FileCheck::Outcome::Digest) {
        ErrorBox(this, FileCheckMessage(check, IsSwedish()), QString());
        txtFileName->setFocus();
        return;
    }
    txtMD5Value->SetText(WidenText(DigestToHex(check.digest)));
    InfoBox(this,
            ChooseText(IsSwedish(), texts::kDoneTook) + FormatSeconds(digestStart_, end) +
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

void TfrmMain::WMDigestProgress(std::intptr_t wParam, std::intptr_t lParam) {
    if (lParam != 0 || closed_) return;
    setWindowTitle(platform::ApplicationTitle() + QStringLiteral(" - ") +
                   QString::number(static_cast<std::int32_t>(wParam)) + QStringLiteral(" %..."));
}

void TfrmMain::txtMD5ValueCompareChange() { RunComparisonRule(txtMD5Value, txtMD5ValueCompare, lblStatus); }

// The first argument that names an existing file is digested once the event loop runs, with
// the window shown (NameToDigestAtStart says which, and when a name of no file is taken).
void TfrmMain::CommandLineStart() {
    const QString name = NameToDigestAtStart(arguments_);
    if (name.isEmpty()) return;
    txtFileName->SetText(name);
    QMetaObject::invokeMethod(btnCalculate, &QPushButton::click, Qt::QueuedConnection);
}

// One file dropped from the file manager is taken as if chosen with Browse.
void TfrmMain::dragEnterEvent(QDragEnterEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    if (mode_ == Mode::AtRest && urls.size() == 1 && urls.first().isLocalFile()) event->acceptProposedAction();
}

void TfrmMain::dropEvent(QDropEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    if (mode_ != Mode::AtRest || urls.size() != 1 || !urls.first().isLocalFile()) return;
    event->acceptProposedAction();
    ChooseFile(platform::LocalFileOfUrl(urls.first()));
}
