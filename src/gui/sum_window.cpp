// SPDX-License-Identifier: MIT
#include "gui/sum_window.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <string>
#include <string_view>
#include <vector>

#include "gui/message_boxes.h"
#include "text/language.h"
#include "text/numbers.h"
#include "text/texts.h"
#include "jobs/checksum_format.h"
#include "jobs/failure_reason.h"
#include "jobs/list_place.h"
#include "algorithms/hasher.h"
#include "gui/job_watcher.h"
#include "gui/program_icon.h"
#include "gui/stop_or_close.h"
#include "platform/os/files.h"
#include "platform/os/folders.h"
#include "platform/os/text_encoding.h"
#include "platform/qt/application.h"

namespace {

QString Shown(const std::string& name) { return QString::fromStdU16String(platform::DecodeFileName(name)); }

std::string InFolder(std::string folder, std::string_view name) {
    if (folder.empty() || kPathSeparators.find(folder.back()) == std::string_view::npos) folder += '/';
    return folder + std::string(name);
}

// The algorithm of a list already in the folder, to be made again: SHA-256's first, MD5's last;
// SHA-256 where there is none. Only those this build can digest.
DigestKind AlgorithmForFolder(const std::string& folder) {
    constexpr DigestAlgorithm kOrder[] = {DigestAlgorithm::SHA256, DigestAlgorithm::SHA512, DigestAlgorithm::BLAKE2b,
                                          DigestAlgorithm::SHA384, DigestAlgorithm::SHA224, DigestAlgorithm::SHA1,
                                          DigestAlgorithm::MD5};
    for (const DigestAlgorithm algorithm : kOrder) {
        if (!IsInThisBuild(algorithm)) continue;
        const std::string path = InFolder(folder, InfoOf(algorithm).listName);
        if (platform::KindOfFile(platform::DecodeFileName(path)) != platform::FileKind::Missing) return DefaultKind(algorithm);
    }
    return DefaultKind(IsInThisBuild(DigestAlgorithm::SHA256) ? DigestAlgorithm::SHA256 : DigestAlgorithm::MD5);
}

QVariant KindData(DigestKind kind) { return QVariant::fromValue(QList<int>{static_cast<int>(kind.algorithm), kind.bits}); }

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

SumWindow::SumWindow(const QStringList& names, std::optional<DigestKind> algorithm, QWidget* parent)
    : QWidget(parent), names_(names) {
    const bool swedish = IsSwedish();
    setObjectName(QStringLiteral("frmSum"));
    setWindowIcon(ProgramIcon());
    resize(640, 360);
    rows_ = new ListRowsModel(this);
    files_ = new ListRowsView(rows_, this);
    // The file at work, cut where the window ends; the summary, broken into lines.
    current_ = new QLabel(this);
    current_->setObjectName(QStringLiteral("lblCurrent"));
    current_->setTextFormat(Qt::PlainText);
    current_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    progress_ = new QProgressBar(this);
    progress_->setRange(0, 1000);
    progress_->setValue(0);
    summary_ = new QLabel(this);
    summary_->setObjectName(QStringLiteral("lblSummary"));
    summary_->setTextFormat(Qt::PlainText);
    summary_->setWordWrap(true);
    summary_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    stopOrClose_ = new QPushButton(ChooseText(swedish, texts::kListStop), this);
    stopOrClose_->setObjectName(QStringLiteral("btnStop"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(files_);
    layout->addWidget(files_->Detail());
    layout->addWidget(current_);
    layout->addWidget(progress_);
    layout->addWidget(summary_);
    algorithm_ = new QComboBox(this);
    algorithm_->setObjectName(QStringLiteral("cmbAlgorithm"));
    auto* algorithmLabel = new QLabel(ChooseText(swedish, texts::kSumAlgorithm), this);
    algorithmLabel->setBuddy(algorithm_);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(algorithmLabel);
    buttons->addWidget(algorithm_);
    buttons->addWidget(files_->FailuresOnly());
    buttons->addStretch();
    buttons->addWidget(stopOrClose_);
    layout->addLayout(buttons);
    ConnectStopOrClose(this, stopOrClose_, [this] { return finished_; }, [this] { Stop(); });
    // The job tells when it has something (outcomes, the end, a step of progress); nothing
    // looks at it otherwise, so a stalled read costs this thread nothing.
    watcher_ = new JobWatcher(this);
    connect(watcher_, &JobWatcher::changed, this, &SumWindow::TakeOutcomes);
    connect(algorithm_, &QComboBox::activated, this, &SumWindow::MakeAnother);

    std::vector<std::string> paths;
    for (const QString& name : names) {
        paths.push_back(platform::EncodeFileName(platform::AbsolutePath(name.toStdU16String())));
    }
    const bool soleIsFolder =
        paths.size() == 1 && platform::DescribePath(platform::DecodeFileName(paths[0])).target == platform::FileKind::Folder;
    ListPlace place = PlaceOfList(paths, soleIsFolder);
    settings_.kind = algorithm.value_or(AlgorithmForFolder(place.folder));
    for (const AlgorithmInfo& info : Algorithms()) {
        if (!IsInThisBuild(info.algorithm)) continue;
        algorithm_->addItem(QString::fromUtf8(info.shownName.data(), static_cast<qsizetype>(info.shownName.size())),
                            KindData(DefaultKind(info.algorithm)));
    }
    if (settings_.kind != DefaultKind(settings_.kind.algorithm)) {  // BLAKE2b of another length, asked for
        algorithm_->addItem(QString::fromStdString(ShownNameOf(settings_.kind)), KindData(settings_.kind));
    }
    algorithm_->setCurrentIndex(algorithm_->findData(KindData(settings_.kind)));
    listPath_ = Shown(InFolder(place.folder, InfoOf(settings_.kind.algorithm).listName));
    setWindowTitle(platform::ApplicationTitle() + QStringLiteral(" - ") + QFileInfo(listPath_).dir().dirName());
    settings_.names = std::move(place.names);
    settings_.folder = std::move(place.folder);
    settings_.walk = true;
    settings_.readStreams = false;
    // Never one of the lists this window makes: each would go stale when the other is made.
    for (const AlgorithmInfo& info : Algorithms()) settings_.leaveOut.emplace_back(info.listName);
    // Once the window shows: the question about an old list comes over it.
    QTimer::singleShot(0, this, &SumWindow::Begin);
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

// Asked before any file is read, so that a No costs nothing: the old list is kept and no work
// is done for a list that would not be written.
void SumWindow::Begin() {
    if (finished_ || stopped_) return;
    const bool swedish = IsSwedish();
    if (platform::KindOfFile(listPath_.toStdU16String()) != platform::FileKind::Missing) {
        if (!ConfirmBox(this, ChooseText(swedish, texts::kSumListExists).arg(listPath_), QString())) {
            kept_ = true;
            Finish();
            return;
        }
        replace_ = true;
    }
    if (finished_ || stopped_) return;  // stopped while the question was open
    current_->setText(ChooseText(swedish, texts::kSumLooking));
    started_ = std::chrono::steady_clock::now();
    // The walk's own size is unknown until it ends: the bar shows it is busy until then.
    progress_->setRange(0, 0);
    settings_.changed = watcher_->Teller();
    job_ = std::make_unique<SumJob>(settings_);
}

// The list of another algorithm, made in a window of its own in this one's place: the work
// under way here stops and writes nothing; a list this one wrote stays.
void SumWindow::MakeAnother(int index) {
    const QList<int> chosen = algorithm_->itemData(index).value<QList<int>>();
    const DigestKind kind{static_cast<DigestAlgorithm>(chosen[0]), chosen[1]};
    if (kind == settings_.kind) return;
    auto* another = new SumWindow(names_, kind);
    another->setAttribute(Qt::WA_DeleteOnClose);
    another->setGeometry(geometry());
    another->show();
    close();
}

void SumWindow::Stop() {
    stopped_ = true;
    if (job_) job_->Stop();
    Finish();
}

// What the job told since the last look: each file a row, in the walk's order.
void SumWindow::TakeOutcomes() {
    const bool swedish = IsSwedish();
    bool more = true;
    bool took = false;
    try {
        std::vector<SumOutcome> outcomes;
        more = job_->Take(outcomes, std::chrono::milliseconds(0));
        took = !outcomes.empty();
        std::vector<ListRowsModel::NewRow> newRows;
        newRows.reserve(outcomes.size());
        for (const SumOutcome& outcome : outcomes) {
            if (outcome.kind == SumOutcome::Kind::Failed) {
                // Out of memory, a thread that could not start: told, and no list is written
                // from what was digested before.
                broken_ = true;
                failure_ = QString::fromStdString(outcome.reason);
                break;
            }
            newRows.push_back({outcome.name, 0});
        }
        const std::size_t first = rows_->Entries();
        rows_->AddRows(newRows);
        for (std::size_t i = 0; i < newRows.size(); ++i) {
            const SumOutcome& outcome = outcomes[i];
            using Status = ListRowsModel::Status;
            switch (outcome.kind) {
                case SumOutcome::Kind::Digest:
                    lines_ += ChecksumLineText(settings_.kind, outcome.digest, outcome.name, {});
                    ++listed_;
                    rows_->SetStatus(first + i, Status::Ok);
                    break;
                case SumOutcome::Kind::Skipped: rows_->SetStatus(first + i, Status::Skipped); break;
                case SumOutcome::Kind::Changed:
                    ++unreadable_;
                    rows_->SetStatus(first + i, Status::Unreadable, ChooseText(swedish, texts::kFileChanged));
                    break;
                case SumOutcome::Kind::Unreadable:
                    ++unreadable_;
                    rows_->SetStatus(first + i, Status::Unreadable, QString::fromStdString(outcome.reason));
                    break;
                case SumOutcome::Kind::Failed: break;
            }
        }
    } catch (...) {
        // No memory for the list or the rows as they grow: no list is written, and the window says why.
        broken_ = true;
        failure_ = QString::fromStdString(ReasonOf(std::current_exception()));
    }
    if (broken_) {
        more = false;
        job_->Stop();
    }
    files_->FollowRows();
    ShowProgress();
    if (!more) Finish();
    // The end may have come with the last outcomes, and only the next look says so.
    else if (took) watcher_->Again();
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
    summary_->setText(ProgressText(now.bytesDone, now.bytesFound, SecondsSince(started_)));
}

void SumWindow::Finish() {
    if (finished_) return;
    disconnect(watcher_, nullptr, this, nullptr);
    finished_ = true;
    const bool swedish = IsSwedish();
    // No file at work any more: its line goes to the rows.
    current_->hide();
    stopOrClose_->setText(ChooseText(swedish, texts::kListClose));
    if (progress_->maximum() == 0) progress_->setRange(0, 1000);
    files_->ShowEnd();
    if (kept_) {
        summary_->setText(ChooseText(swedish, texts::kSumKept).arg(listPath_));
        return;
    }
    if (stopped_) {
        summary_->setText(ChooseText(swedish, texts::kSumStopped).arg(listed_));
        return;
    }
    const QString seconds = NumberText(SecondsSince(started_), 2);
    const QString digested =
        ChooseText(swedish, texts::kSumDigested).arg(QString::number(listed_), QString::number(unreadable_), seconds);
    if (broken_) {
        summary_->setText(digested + ChooseText(swedish, texts::kSumNotWritten) + failure_);
        return;
    }
    progress_->setValue(1000);
    if (const QString notWritten = WriteList(); !notWritten.isEmpty()) {
        summary_->setText(digested + notWritten);
        return;
    }
    summary_->setText(ChooseText(swedish, texts::kSumTotals)
                          .arg(QString::number(listed_), listPath_, QString::number(unreadable_), seconds));
}

// Replaces an old list only where the user allowed it before the work; one that appeared
// meanwhile is asked about again.
QString SumWindow::WriteList() {
    const bool swedish = IsSwedish();
    const std::u16string path = listPath_.toStdU16String();
    std::string lines;
    lines.swap(lines_);
    platform::Outcome written =
        platform::ReplaceFileContents(path, lines, replace_ ? platform::SaveMode::Replace : platform::SaveMode::CreateNew);
    if (!written && written.nameTaken()) {
        if (!ConfirmBox(this, ChooseText(swedish, texts::kSumListAppeared).arg(listPath_), QString())) {
            return ChooseText(swedish, texts::kSumKeptAppeared).arg(QFileInfo(listPath_).fileName());
        }
        written = platform::ReplaceFileContents(path, lines);
    }
    if (!written) {
        const QString text = ChooseText(swedish, texts::kSumCannotWrite) + QString::fromStdString(written.reason());
        ErrorBox(this, text, QString());
        return text;
    }
    return {};
}
