// SPDX-License-Identifier: MIT
#include "main/sum_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/language.h"
#include "common/numbers.h"
#include "common/status_color.h"
#include "common/texts.h"
#include "digest/checksum_format.h"
#include "digest/failure_reason.h"
#include "digest/file_sums.h"
#include "main/program_icon.h"
#include "platform/os/files.h"
#include "platform/os/text_encoding.h"
#include "platform/qt/application.h"

namespace {

constexpr char kListName[] = "MD5SUMS";

QString Shown(const std::string& name) { return QString::fromStdU16String(platform::DecodeFileName(name)); }

#if defined(_WIN32)
constexpr char kSeparators[] = "/\\";
#else
constexpr char kSeparators[] = "/";
#endif

bool EndsInSeparator(const std::string& path) {
    return !path.empty() && std::string_view(kSeparators).find(path.back()) != std::string_view::npos;
}

// The folder of an absolute path; the root ("/", "C:\\") is its own.
std::string FolderOf(const std::string& path) {
    const std::size_t last = path.find_last_of(kSeparators);
    if (last == std::string::npos) return path;
    return last == path.find_first_of(kSeparators) ? path.substr(0, last + 1) : path.substr(0, last);
}

// `path` relative to `folder`, or nothing when the folder does not hold it.
std::optional<std::string> Within(const std::string& folder, const std::string& path) {
    if (path.size() <= folder.size() || path.compare(0, folder.size(), folder) != 0) return std::nullopt;
    if (EndsInSeparator(folder)) return path.substr(folder.size());
    if (std::string_view(kSeparators).find(path[folder.size()]) == std::string_view::npos) return std::nullopt;
    return path.substr(folder.size() + 1);
}

// The folder the list is written into and the names in it: a folder named alone is listed
// whole; a selection from the folder that holds it (or, for names in several folders, from the
// innermost folder that holds them all).
std::pair<std::string, std::vector<std::string>> FolderAndNames(const QStringList& given) {
    std::vector<std::string> paths;
    for (const QString& name : given) {
        paths.push_back(platform::EncodeFileName(platform::AbsolutePath(name.toStdU16String())));
    }
    if (paths.size() == 1 && platform::KindOfFile(platform::DecodeFileName(paths[0])) == platform::FileKind::Folder) {
        return {paths[0], {""}};
    }
    std::string folder = paths.empty() ? std::string("/") : FolderOf(paths[0]);
    for (const std::string& path : paths) {
        for (std::string outer; !Within(folder, path) && (outer = FolderOf(folder)) != folder;) folder = outer;
    }
    std::vector<std::string> names;
    for (const std::string& path : paths) names.push_back(Within(folder, path).value_or(path));
    return {folder, names};
}

}  // namespace

// What the worker and the window share. The worker holds it too, so a window closed during a
// read that does not return leaves the worker nothing freed under it.
struct SumWindow::Run : SumSink {
    struct Failure {
        std::string name;
        std::string reason;
        bool changed = false;
        bool skipped = false;
    };

    std::string folder;
    std::vector<std::string> names;
    std::atomic<bool> stop{false};
    std::atomic<bool> walked{false};
    std::atomic<bool> done{false};
    std::atomic<std::uint64_t> bytesDone{0};
    std::uint64_t totalBytes = 0;  // set before `walked`
    std::vector<SumItem> items;    // set before `walked`

    std::mutex lock;  // guards what follows
    std::string lines;
    std::vector<Failure> failures;  // not yet shown
    std::size_t told = 0;
    std::size_t listed = 0;
    bool broken = false;  // the work ended early on an error of its own

    void Work() {
        try {
            items = SumItems(names, folder, true, &stop, false);
            items.erase(std::remove_if(items.begin(), items.end(), [](const SumItem& item) { return item.name == kListName; }),
                        items.end());
            for (const SumItem& item : items) totalBytes += item.size;
            walked = true;
            DigestSumItems(items, folder, *this, &bytesDone, &stop);
        } catch (...) {
            // Out of memory, a thread that could not start: told, and no list is written from
            // what was digested before.
            const std::lock_guard guard(lock);
            failures.push_back({folder, ReasonOf(std::current_exception())});
            broken = true;
        }
        done = true;
    }

    void Digested(const SumItem& item, const MD5Digest& digest) override {
        const std::lock_guard guard(lock);
        lines += ChecksumLineText(digest, item.name, {});
        ++listed;
        ++told;
    }
    void Failed(const SumItem& item, const std::string& reason) override { Fail({item.name, reason}); }
    void Changed(const SumItem& item) override { Fail({item.name, {}, true}); }
    void Skipped(const SumItem& item) override { Fail({item.name, {}, false, true}); }

    void Fail(Failure failure) {
        const std::lock_guard guard(lock);
        failures.push_back(std::move(failure));
        ++told;
    }
};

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
    run_->stop = true;
    // Nothing is written after a stop, and the worker owns what it touches: it may be left inside
    // a read that does not return (a hung network mount) without keeping the program alive.
    if (worker_.joinable()) worker_.detach();
}

void SumWindow::closeEvent(QCloseEvent* event) {
    run_->stop = true;
    QWidget::closeEvent(event);
}

void SumWindow::Start(const QStringList& names) {
    run_ = std::make_shared<Run>();
    auto [folder, relative] = FolderAndNames(names);
    run_->folder = folder;
    run_->names = std::move(relative);
    std::string listPath = folder;
    if (!EndsInSeparator(listPath)) listPath += '/';
    listPath += kListName;
    listPath_ = Shown(listPath);
    setWindowTitle(platform::ApplicationTitle() + QStringLiteral(" - ") + QFileInfo(listPath_).dir().dirName());
    started_ = std::chrono::steady_clock::now();
    worker_ = std::thread([run = run_] { run->Work(); });
    refresh_.start(100);
}

void SumWindow::Stop() {
    run_->stop = true;
    Finish();
}

// What the worker told since the last look; the view shows it at most ten times a second.
void SumWindow::TakeOutcomes() {
    const bool swedish = IsSwedish();
    const bool done = run_->done;  // read before the outcomes, so none is left behind
    std::vector<Run::Failure> failures;
    std::size_t told = 0;
    {
        const std::lock_guard guard(run_->lock);
        failures.swap(run_->failures);
        told = run_->told;
        listed_ = run_->listed;
    }
    for (const Run::Failure& failure : failures) {
        const QString text = failure.skipped ? ChooseText(swedish, texts::kSumSkippedSpecial)
                             : failure.changed ? ChooseText(swedish, texts::kFileChanged)
                                               : ChooseText(swedish, texts::kListUnreadable) + ": " +
                                                     QString::fromStdString(failure.reason);
        auto* row = new QTreeWidgetItem(failures_, {Shown(failure.name), text});
        if (!failure.skipped) {
            ++unreadable_;
            // Maroon, readable on the rows' background, as the list window's failures.
            const QPalette colors = failures_->palette();
            row->setForeground(1, StatusColor(ComparisonStatus::Mismatch, colors.color(QPalette::Text),
                                              colors.color(QPalette::Base), colors.color(QPalette::Base)));
        }
    }
    if (run_->walked) {
        const std::vector<SumItem>& items = run_->items;
        current_->setText(told < items.size() ? Shown(items[told].name) : QString());
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
        const std::uint64_t done = run_->bytesDone.load();
        const std::uint64_t total = run_->totalBytes;
        progress_->setValue(total == 0 ? 0 : static_cast<int>(1000.0 * static_cast<double>(done) / static_cast<double>(total)));
        summary_->setText(ProgressText(done, total, seconds));
    }
    if (done) Finish();
}

void SumWindow::Finish() {
    if (finished_) return;
    refresh_.stop();
    finished_ = true;
    const bool swedish = IsSwedish();
    const bool stopped = run_->stop;
    if (!stopped) {
        if (worker_.joinable()) worker_.join();
        TakeOutcomes();
    }
    current_->clear();
    stopOrClose_->setText(ChooseText(swedish, texts::kListClose));
    if (stopped) {
        summary_->setText(ChooseText(swedish, texts::kSumStopped).arg(listed_));
        return;
    }
    if (run_->broken) {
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
    {
        const std::lock_guard guard(run_->lock);
        lines.swap(run_->lines);
    }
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
