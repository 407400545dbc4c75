// SPDX-License-Identifier: MIT
#include "main/sum_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QShortcut>
#include <QVBoxLayout>

#include <string>
#include <string_view>
#include <vector>

#include "common/language.h"
#include "common/numbers.h"
#include "common/status_color.h"
#include "common/texts.h"
#include "digest/checksum_format.h"
#include "digest/failure_reason.h"
#include "digest/list_place.h"
#include "digest/sum_job.h"
#include "main/program_icon.h"
#include "platform/os/files.h"
#include "platform/os/folders.h"
#include "platform/os/text_encoding.h"
#include "platform/qt/application.h"

namespace {

constexpr char kListName[] = "MD5SUMS";

QString Shown(const std::string& name) { return QString::fromStdU16String(platform::DecodeFileName(name)); }

}  // namespace

SumWindow::SumWindow(const QStringList& names, QWidget* parent) : QWidget(parent) {
    const bool swedish = IsSwedish();
    setObjectName(QStringLiteral("frmSum"));
    setWindowIcon(ProgramIcon());
    resize(640, 360);
    failures_ = new QTreeWidget(this);
    failures_->setObjectName(QStringLiteral("lstFailures"));
    failures_->setHeaderLabels({ChooseText(swedish, texts::kListFileColumn), ChooseText(swedish, texts::kListStatusColumn)});
    failures_->setRootIsDecorated(false);
    failures_->setUniformRowHeights(true);
    failures_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    current_ = new QLabel(ChooseText(swedish, texts::kSumLooking), this);
    current_->setObjectName(QStringLiteral("lblCurrent"));
    current_->setTextFormat(Qt::PlainText);
    progress_ = new QProgressBar(this);
    progress_->setRange(0, 1000);
    progress_->setValue(0);
    summary_ = new QLabel(this);
    summary_->setObjectName(QStringLiteral("lblSummary"));
    stopOrClose_ = new QPushButton(ChooseText(swedish, texts::kListStop), this);
    stopOrClose_->setObjectName(QStringLiteral("btnStop"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(failures_);
    layout->addWidget(current_);
    layout->addWidget(progress_);
    layout->addWidget(summary_);
    layout->addWidget(stopOrClose_, 0, Qt::AlignRight);
    // Stop while the work runs; once it has ended, Close, as a dialog's Escape does.
    const auto stopOrClose = [this] { finished_ ? static_cast<void>(close()) : Stop(); };
    connect(stopOrClose_, &QPushButton::clicked, this, stopOrClose);
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this, stopOrClose);
    connect(&refresh_, &QTimer::timeout, this, &SumWindow::TakeOutcomes);
    // Destroyed by another client rather than closed: no window is left, so the work stops and the
    // program ends, as after a close.
    platform::WhenDestroyedByOthers(this, [this] {
        if (!finished_) Stop();
        QCoreApplication::quit();
    });
    Start(names);
}

SumWindow::~SumWindow() {
    // Nothing is written after a stop, and the job owns what it touches: it may be left inside
    // a read that does not return (a hung network mount) without keeping the program alive.
    if (job_) job_->Abandon();
}

void SumWindow::closeEvent(QCloseEvent* event) {
    if (!finished_) {
        stopped_ = true;
        if (job_) job_->Stop();
    }
    QWidget::closeEvent(event);
}

void SumWindow::Start(const QStringList& names) {
    std::vector<std::string> paths;
    for (const QString& name : names) {
        paths.push_back(platform::EncodeFileName(platform::AbsolutePath(name.toStdU16String())));
    }
    const bool soleIsFolder =
        paths.size() == 1 && platform::DescribePath(platform::DecodeFileName(paths[0])).target == platform::FileKind::Folder;
    ListPlace place = PlaceOfList(paths, soleIsFolder);
    std::string listPath = place.folder;
    if (listPath.empty() || kPathSeparators.find(listPath.back()) == std::string_view::npos) listPath += '/';
    listPath += kListName;
    listPath_ = Shown(listPath);
    setWindowTitle(platform::ApplicationTitle() + QStringLiteral(" - ") + QFileInfo(listPath_).dir().dirName());
    started_ = std::chrono::steady_clock::now();
    // The walk's own size is unknown until it ends: the bar shows it is busy until then.
    progress_->setRange(0, 0);
    SumJobSettings settings;
    settings.names = std::move(place.names);
    settings.folder = std::move(place.folder);
    settings.walk = true;
    settings.readStreams = false;
    settings.leaveOut = kListName;
    job_ = std::make_unique<SumJob>(std::move(settings));
    refresh_.start(100);
}

void SumWindow::Stop() {
    stopped_ = true;
    job_->Stop();
    Finish();
}

// What the job told since the last look; the view shows it at most ten times a second.
void SumWindow::TakeOutcomes() {
    const bool swedish = IsSwedish();
    bool more = true;
    try {
        std::vector<SumOutcome> outcomes;
        more = job_->Take(outcomes, std::chrono::milliseconds(0));
        const QPalette colors = failures_->palette();
        for (const SumOutcome& outcome : outcomes) {
            QString text;
            switch (outcome.kind) {
                case SumOutcome::Kind::Digest:
                    lines_ += ChecksumLineText(outcome.digest, outcome.name, {});
                    ++listed_;
                    continue;
                case SumOutcome::Kind::Skipped: text = ChooseText(swedish, texts::kSumSkippedSpecial); break;
                case SumOutcome::Kind::Changed: text = ChooseText(swedish, texts::kFileChanged); break;
                case SumOutcome::Kind::Unreadable:
                    text = ChooseText(swedish, texts::kListUnreadable) + ": " + QString::fromStdString(outcome.reason);
                    break;
                case SumOutcome::Kind::Failed:
                    // Out of memory, a thread that could not start: told, and no list is written
                    // from what was digested before.
                    broken_ = true;
                    text = ChooseText(swedish, texts::kListUnreadable) + ": " + QString::fromStdString(outcome.reason);
                    break;
            }
            const QString name = outcome.kind == SumOutcome::Kind::Failed ? QFileInfo(listPath_).path() : Shown(outcome.name);
            auto* row = new QTreeWidgetItem(failures_, {name, text});
            if (outcome.kind != SumOutcome::Kind::Skipped) {
                ++unreadable_;
                // Maroon, readable on the rows' background, as the list window's failures.
                row->setForeground(1, StatusColor(ComparisonStatus::Mismatch, colors.color(QPalette::Text),
                                                  colors.color(QPalette::Base), colors.color(QPalette::Base)));
            }
        }
    } catch (...) {
        // No memory for the list as it grows: no list is written, and the window says why.
        broken_ = true;
        more = false;
        job_->Stop();
        new QTreeWidgetItem(failures_, {QFileInfo(listPath_).path(), QString::fromStdString(ReasonOf(std::current_exception()))});
    }
    ShowProgress();
    if (!more) Finish();
}

void SumWindow::ShowProgress() {
    const SumJob::Progress now = job_->Now();
    if (!now.current.empty()) current_->setText(Shown(now.current));
    if (now.walked && progress_->maximum() == 0) progress_->setRange(0, 1000);
    if (now.walked) {
        progress_->setValue(now.bytesFound == 0 ? 0
                                                : static_cast<int>(1000.0 * static_cast<double>(now.bytesDone) /
                                                                   static_cast<double>(now.bytesFound)));
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
    summary_->setText(ProgressText(now.bytesDone, now.bytesFound, seconds));
}

void SumWindow::Finish() {
    if (finished_) return;
    refresh_.stop();
    finished_ = true;
    const bool swedish = IsSwedish();
    current_->clear();
    stopOrClose_->setText(ChooseText(swedish, texts::kListClose));
    if (progress_->maximum() == 0) progress_->setRange(0, 1000);
    if (stopped_) {
        summary_->setText(ChooseText(swedish, texts::kSumStopped).arg(listed_));
        return;
    }
    if (broken_) {
        summary_->setText(ChooseText(swedish, texts::kSumNotWritten));
        return;
    }
    progress_->setValue(1000);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
    QString outcome = ChooseText(swedish, texts::kSumTotals)
                          .arg(QString::number(listed_), listPath_, QString::number(unreadable_), NumberText(seconds, 2));
    if (const QString notWritten = WriteList(); !notWritten.isEmpty()) outcome += QStringLiteral(" ") + notWritten;
    summary_->setText(outcome);
}

// Writes the list, after asking where one is there already (or appeared while the files were
// digested); what was not done, or nothing.
QString SumWindow::WriteList() {
    const bool swedish = IsSwedish();
    const std::u16string path = listPath_.toStdU16String();
    std::string lines;
    lines.swap(lines_);
    const auto replaceAllowed = [&] { return ConfirmBox(this, ChooseText(swedish, texts::kSumListExists).arg(listPath_), QString()); };
    const QString notReplaced = ChooseText(swedish, texts::kSumNotReplaced).arg(QFileInfo(listPath_).fileName());
    const bool existed = platform::KindOfFile(path) != platform::FileKind::Missing;
    if (existed && !replaceAllowed()) return notReplaced;
    platform::Outcome written =
        platform::ReplaceFileContents(path, lines, existed ? platform::SaveMode::Replace : platform::SaveMode::CreateNew);
    if (!written && written.nameTaken()) {
        if (!replaceAllowed()) return notReplaced;
        written = platform::ReplaceFileContents(path, lines);
    }
    if (!written) {
        const QString text = ChooseText(swedish, texts::kSumCannotWrite) + QString::fromStdString(written.reason());
        ErrorBox(this, text, QString());
        return text;
    }
    return {};
}
