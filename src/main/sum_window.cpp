// SPDX-License-Identifier: MIT
#include "main/sum_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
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

QString Shown(const std::string& name) { return QString::fromStdU16String(platform::DecodeFileName(name)); }

std::string ListName(DigestKind kind) { return std::string(InfoOf(kind.algorithm).listName); }

std::string InFolder(std::string folder, const std::string& name) {
    if (folder.empty() || kPathSeparators.find(folder.back()) == std::string_view::npos) folder += '/';
    return folder + name;
}

// The algorithm of a list already in the folder, to be made again in it: SHA-256's first, then
// the others', MD5's last; SHA-256, what lists are published with now, where none is there.
DigestKind AlgorithmForFolder(const std::string& folder) {
    constexpr DigestAlgorithm kOrder[] = {DigestAlgorithm::SHA256, DigestAlgorithm::SHA512, DigestAlgorithm::BLAKE2b,
                                          DigestAlgorithm::SHA384, DigestAlgorithm::SHA224, DigestAlgorithm::SHA1,
                                          DigestAlgorithm::MD5};
    for (const DigestAlgorithm algorithm : kOrder) {
        const std::string path = InFolder(folder, std::string(InfoOf(algorithm).listName));
        if (platform::KindOfFile(platform::DecodeFileName(path)) != platform::FileKind::Missing) return DefaultKind(algorithm);
    }
    return DefaultKind(DigestAlgorithm::SHA256);
}

}  // namespace

SumWindow::SumWindow(const QStringList& names, std::optional<DigestKind> algorithm, QWidget* parent) : QWidget(parent) {
    const bool swedish = IsSwedish();
    setObjectName(QStringLiteral("frmSum"));
    setWindowIcon(ProgramIcon());
    resize(640, 360);
    std::vector<std::string> paths;
    for (const QString& name : names) {
        paths.push_back(platform::EncodeFileName(platform::AbsolutePath(name.toStdU16String())));
    }
    const bool soleIsFolder =
        paths.size() == 1 && platform::DescribePath(platform::DecodeFileName(paths[0])).target == platform::FileKind::Folder;
    ListPlace place = PlaceOfList(paths, soleIsFolder);
    listFolder_ = std::move(place.folder);
    listNames_ = std::move(place.names);
    kind_ = algorithm.value_or(AlgorithmForFolder(listFolder_));
    algorithm_ = new QComboBox(this);
    algorithm_->setObjectName(QStringLiteral("cmbAlgorithm"));
    for (const AlgorithmInfo& info : Algorithms()) {
        algorithm_->addItem(QString::fromUtf8(info.shownName.data(), static_cast<qsizetype>(info.shownName.size())),
                            QVariant::fromValue(QList<int>{static_cast<int>(info.algorithm), info.bits}));
    }
    if (kind_ != DefaultKind(kind_.algorithm)) {  // BLAKE2b of another length, asked for
        algorithm_->addItem(QString::fromStdString(ShownNameOf(kind_)),
                            QVariant::fromValue(QList<int>{static_cast<int>(kind_.algorithm), kind_.bits}));
    }
    algorithm_->setCurrentIndex(algorithm_->findData(QVariant::fromValue(QList<int>{static_cast<int>(kind_.algorithm), kind_.bits})));
    auto* algorithmLabel = new QLabel(ChooseText(swedish, texts::kSumAlgorithm), this);
    algorithmLabel->setBuddy(algorithm_);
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
    auto* algorithmRow = new QHBoxLayout;
    algorithmRow->addWidget(algorithmLabel);
    algorithmRow->addWidget(algorithm_);
    algorithmRow->addStretch();
    layout->addLayout(algorithmRow);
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
    // Another algorithm makes the list again in it: the work under way is given up, the list
    // already written stays.
    connect(algorithm_, &QComboBox::activated, this, [this](int index) {
        const QList<int> chosen = algorithm_->itemData(index).value<QList<int>>();
        const DigestKind kind{static_cast<DigestAlgorithm>(chosen[0]), chosen[1]};
        if (kind == kind_ && !finished_) return;
        kind_ = kind;
        Restart();
    });
    // Destroyed by another client rather than closed: no window is left, so the work stops and the
    // program ends, as after a close.
    platform::WhenDestroyedByOthers(this, [this] {
        if (!finished_) Stop();
        QCoreApplication::quit();
    });
    Start();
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

void SumWindow::Start() {
    const std::string listName = ListName(kind_);
    listPath_ = Shown(InFolder(listFolder_, listName));
    setWindowTitle(platform::ApplicationTitle() + QStringLiteral(" - ") + QFileInfo(listPath_).dir().dirName());
    started_ = std::chrono::steady_clock::now();
    // The walk's own size is unknown until it ends: the bar shows it is busy until then.
    progress_->setRange(0, 0);
    SumJobSettings settings;
    settings.kind = kind_;
    settings.names = listNames_;
    settings.folder = listFolder_;
    settings.walk = true;
    settings.readStreams = false;
    // Never one of the lists this window makes: each would go stale when the other is made.
    for (const AlgorithmInfo& info : Algorithms()) settings.leaveOut.emplace_back(info.listName);
    job_ = std::make_unique<SumJob>(std::move(settings));
    refresh_.start(100);
}

// The work begun again, for the algorithm now chosen.
void SumWindow::Restart() {
    refresh_.stop();
    if (job_) job_->Abandon();
    job_.reset();
    lines_.clear();
    failures_->clear();
    listed_ = unreadable_ = 0;
    stopped_ = broken_ = finished_ = false;
    stopOrClose_->setText(ChooseText(IsSwedish(), texts::kListStop));
    current_->setText(ChooseText(IsSwedish(), texts::kSumLooking));
    summary_->clear();
    progress_->setValue(0);
    Start();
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
                    lines_ += ChecksumLineText(kind_, outcome.digest, outcome.name, {});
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
