// SPDX-License-Identifier: MIT
#include "main/list_check_window.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QShortcut>
#include <QVBoxLayout>

#include <cstring>

#include "common/language.h"
#include "common/status_color.h"
#include "platform/os/files.h"
#include "platform/os/text_encoding.h"
#include "platform/qt/application.h"

namespace {

enum Count { kOk, kWrong, kMissing, kUnreadable };

QString Shown(const std::string& name) { return QString::fromStdU16String(platform::DecodeFileName(name)); }

}  // namespace

ListCheckWindow::ListCheckWindow(const QString& list, QWidget* parent) : QWidget(parent) {
    const bool swedish = IsSwedish();
    setObjectName(QStringLiteral("frmList"));
    setWindowTitle(platform::ApplicationTitle() + QStringLiteral(" - ") + QFileInfo(list).fileName());
    resize(640, 420);
    files_ = new QTreeWidget(this);
    files_->setObjectName(QStringLiteral("lstFiles"));
    files_->setHeaderLabels({ChooseText(swedish, texts::kListFileColumn), ChooseText(swedish, texts::kListStatusColumn)});
    files_->setRootIsDecorated(false);
    files_->setUniformRowHeights(true);
    files_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    progress_ = new QProgressBar(this);
    progress_->setRange(0, 1000);
    summary_ = new QLabel(this);
    summary_->setObjectName(QStringLiteral("lblSummary"));
    stopOrClose_ = new QPushButton(ChooseText(swedish, texts::kListStop), this);
    stopOrClose_->setObjectName(QStringLiteral("btnStop"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(files_);
    layout->addWidget(progress_);
    layout->addWidget(summary_);
    layout->addWidget(stopOrClose_, 0, Qt::AlignRight);
    connect(stopOrClose_, &QPushButton::clicked, this, [this] { finished_ ? static_cast<void>(close()) : Stop(); });
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this, [this] {
        if (!finished_) Stop();
    });
    connect(&refresh_, &QTimer::timeout, this, &ListCheckWindow::TakeResults);
    ReadList(list);
    Start();
}

ListCheckWindow::~ListCheckWindow() {
    stop_ = true;
    if (worker_.joinable()) worker_.join();
}

void ListCheckWindow::closeEvent(QCloseEvent* event) {
    stop_ = true;
    QWidget::closeEvent(event);
}

// The whole list first, each file with its size: the progress bar counts bytes.
void ListCheckWindow::ReadList(const QString& list) {
    const std::string listName = platform::EncodeFileName(list.toStdU16String());
    folder_ = FolderOfList(listName);
    try {
        platform::ReadOnlyRegularFile file(list.toStdU16String());
        ChecksumListReader reader(listName, [&file](char* buffer, std::size_t size) { return file.Read(buffer, size); });
        for (ChecksumLine entry; reader.Next(entry);) {
            std::uint64_t size = 0;
            try {
                size = static_cast<std::uint64_t>(
                    platform::ReadOnlyRegularFile(platform::DecodeFileName(FilePath(folder_, entry.name))).Size());
            } catch (const platform::EFileError&) {
            }
            totalBytes_ += size;
            auto* row = new QTreeWidgetItem(files_, {Shown(entry.name), QString()});
            row->setData(0, Qt::UserRole, static_cast<qulonglong>(entries_.size()));
            entries_.push_back({std::move(entry.name), entry.expected, size});
        }
        improper_ = reader.Improper();
    } catch (const platform::EFileError& error) {
        summary_->setText(ChooseText(IsSwedish(), texts::kListUnreadableList) + QString::fromStdString(error.reason()));
    }
}

void ListCheckWindow::Start() {
    started_ = std::chrono::steady_clock::now();
    worker_ = std::thread([this] {
        FileBatch batch;
        batch.next = [this](std::size_t& id, std::u16string& path) {
            if (nextToHand_ == entries_.size()) return FileBatch::Next::NoMore;
            id = nextToHand_++;
            path = platform::DecodeFileName(FilePath(folder_, entries_[id].name));
            return FileBatch::Next::File;
        };
        batch.done = [this](std::size_t id, const FileBatchResult& result) {
            const std::lock_guard guard(resultsLock_);
            results_.emplace_back(id, result);
        };
        batch.bytesDone = &bytesDone_;
        batch.stop = &stop_;
        DigestFileBatch(batch);
        workerDone_ = true;
    });
    refresh_.start(100);
}

void ListCheckWindow::Stop() {
    stop_ = true;
    stopOrClose_->setEnabled(false);
}

// The results come in as the files end; the view shows them at most ten times a second.
void ListCheckWindow::TakeResults() {
    const bool swedish = IsSwedish();
    const bool workerDone = workerDone_;  // read before the results, so none is left behind
    std::vector<std::pair<std::size_t, FileBatchResult>> results;
    {
        const std::lock_guard guard(resultsLock_);
        results.swap(results_);
    }
    for (const auto& [id, result] : results) {
        Count count = kOk;
        if (result.outcome != FileBatchResult::Outcome::Digest) {
            count = result.outcome == FileBatchResult::Outcome::CannotOpen &&
                            platform::KindOfFile(platform::DecodeFileName(FilePath(folder_, entries_[id].name))) ==
                                platform::FileKind::Missing
                        ? kMissing
                        : kUnreadable;
        } else if (std::memcmp(result.digest.Bytes, entries_[id].expected.Bytes, 16) != 0) {
            count = kWrong;
        }
        ++counts_[count];
        static constexpr const TextPair* kTexts[] = {&texts::kListOk, &texts::kListMismatch, &texts::kListMissing,
                                                     &texts::kListUnreadable};
        QTreeWidgetItem* row = files_->topLevelItem(static_cast<int>(id));
        row->setText(1, ChooseText(swedish, *kTexts[count]) +
                            (count == kUnreadable && !result.reason.empty() ? ": " + QString::fromStdString(result.reason) : QString()));
        // Green for OK, maroon for anything else, readable on the list's background, as the main window's status.
        const QColor rows = files_->palette().color(QPalette::Base);
        row->setForeground(1, StatusColor(count == kOk ? ComparisonStatus::Match : ComparisonStatus::Mismatch,
                                          files_->palette().color(QPalette::Text), rows, rows));
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
    const double mebibytes = static_cast<double>(bytesDone_.load()) / (1 << 20);
    progress_->setValue(totalBytes_ == 0 ? 1000 : static_cast<int>(1000.0 * static_cast<double>(bytesDone_.load()) / static_cast<double>(totalBytes_)));
    summary_->setText(ChooseText(swedish, texts::kListProgress)
                          .arg(mebibytes, 0, 'f', 1)
                          .arg(static_cast<double>(totalBytes_) / (1 << 20), 0, 'f', 1)
                          .arg(seconds > 0 ? mebibytes / seconds : 0.0, 0, 'f', 0));
    if (workerDone) ShowTotals();
}

void ListCheckWindow::ShowTotals() {
    refresh_.stop();
    worker_.join();
    finished_ = true;
    const bool swedish = IsSwedish();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
    summary_->setText((stop_ ? ChooseText(swedish, texts::kListStopped) : QString()) +
                      ChooseText(swedish, texts::kListTotals)
                          .arg(counts_[kOk])
                          .arg(counts_[kWrong])
                          .arg(counts_[kMissing])
                          .arg(counts_[kUnreadable])
                          .arg(improper_)
                          .arg(seconds, 0, 'f', 2));
    if (!stop_) progress_->setValue(1000);
    stopOrClose_->setText(ChooseText(swedish, texts::kListClose));
    stopOrClose_->setEnabled(true);
}
