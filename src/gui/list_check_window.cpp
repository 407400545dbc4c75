// SPDX-License-Identifier: MIT
#include "gui/list_check_window.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <vector>

#include "algorithms/digest_algorithm.h"
#include "gui/job_watcher.h"
#include "gui/program_icon.h"
#include "gui/stop_or_close.h"
#include "jobs/checksum_list.h"
#include "text/language.h"
#include "text/numbers.h"
#include "platform/os/text_encoding.h"
#include "platform/qt/application.h"

namespace {

enum Count { kOk, kWrong, kMissing, kUnreadable };

// What one look at the core may take on the user-interface thread, so that scrolling, Home and
// End keep answering while a long list streams in.
constexpr std::chrono::milliseconds kLookBudget{40};

}  // namespace

ListCheckWindow::ListCheckWindow(const QString& list, QWidget* parent) : QWidget(parent) {
    const bool swedish = IsSwedish();
    setObjectName(QStringLiteral("frmList"));
    setWindowTitle(platform::ApplicationTitle() + QStringLiteral(" - ") + QFileInfo(list).fileName());
    setWindowIcon(ProgramIcon());
    resize(640, 420);
    rows_ = new ListRowsModel(this);
    files_ = new ListRowsView(rows_, this);
    progress_ = new QProgressBar(this);
    progress_->setRange(0, 1000);
    progress_->setValue(0);
    summary_ = new QLabel(ChooseText(swedish, texts::kListReading), this);
    summary_->setObjectName(QStringLiteral("lblSummary"));
    stopOrClose_ = new QPushButton(ChooseText(swedish, texts::kListStop), this);
    stopOrClose_->setObjectName(QStringLiteral("btnStop"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(files_);
    layout->addWidget(files_->Detail());
    layout->addWidget(progress_);
    layout->addWidget(summary_);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(files_->FailuresOnly());
    buttons->addStretch();
    buttons->addWidget(stopOrClose_);
    layout->addLayout(buttons);
    ConnectStopOrClose(this, stopOrClose_, [this] { return finished_; }, [this] { Stop(); });
    // The job tells when it has something (outcomes, the end, a step of progress); nothing
    // looks at it otherwise, so a stalled read costs this thread nothing.
    watcher_ = new JobWatcher(this);
    connect(watcher_, &JobWatcher::changed, this, &ListCheckWindow::TakeOutcomes);

    ListCheckSettings settings;
    settings.source = ListCheckSettings::Source::RegularFileOnly;
    settings.listName = platform::EncodeFileName(list.toStdU16String());
    settings.folder = FolderOfList(settings.listName);
    settings.announce = true;  // every row and the bytes to do before the first digest
    settings.changed = watcher_->Teller();
    started_ = std::chrono::steady_clock::now();
    check_ = std::make_unique<ListCheck>(std::move(settings));
}

ListCheckWindow::~ListCheckWindow() {
    // A read of the list or of a file may be blocked (a hung mount): the check's thread holds
    // nothing of the window's, so it is left to end on its own instead of being waited for. When
    // the program ends meanwhile, nothing is lost: the check writes nothing.
    if (!check_) return;
    check_->Abandon();
}

void ListCheckWindow::closeEvent(QCloseEvent* event) {
    if (!finished_) Stop();
    QWidget::closeEvent(event);
}

// The outcomes come in as the core has them; the view takes what is there when told, no more
// than kLookBudget of the user-interface thread at a time, and the rest after other events.
void ListCheckWindow::TakeOutcomes() {
    const auto lookEnds = std::chrono::steady_clock::now() + kLookBudget;
    bool more = true;
    std::vector<ListOutcome> outcomes;
    std::vector<ListRowsModel::NewRow> newRows;
    do {
        outcomes.clear();
        more = check_->Take(outcomes, std::chrono::milliseconds(0));
        for (ListOutcome& outcome : outcomes) Show(outcome, newRows);
        rows_->AddRows(newRows);
        newRows.clear();
    } while (more && !outcomes.empty() && std::chrono::steady_clock::now() < lookEnds);
    if (more && !outcomes.empty()) watcher_->Again();  // the look ran out of time, not of outcomes
    files_->FollowRows();
    if (listRead_ || !more) {
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
        const std::uint64_t done = check_->BytesDone();
        progress_->setValue(
            totalBytes_ == 0 ? 0 : static_cast<int>(1000.0 * static_cast<double>(done) / static_cast<double>(totalBytes_)));
        summary_->setText(ProgressText(done, totalBytes_, seconds));
    }
    if (!more) ShowEnd();
}

void ListCheckWindow::Show(const ListOutcome& outcome, std::vector<ListRowsModel::NewRow>& newRows) {
    using Kind = ListOutcome::Kind;
    using Status = ListRowsModel::Status;
    const bool swedish = IsSwedish();
    QString reason;
    Status status = Status::Ok;
    switch (outcome.kind) {
        case Kind::Listed: {
            newRows.push_back({outcome.name, 0});
            totalBytes_ += outcome.size;
            const QString algorithm = QString::fromStdString(ShownNameOf(outcome.algorithm));
            if (!algorithms_.contains(algorithm)) algorithms_ << algorithm;
            return;
        }
        case Kind::AllListed:
            // Every entry is a row and the bytes to do are known: the bar moves from the first
            // file's first bytes on.
            rows_->AddRows(newRows);
            newRows.clear();
            listRead_ = true;
            return;
        case Kind::Improper:
            ++improper_;
            newRows.push_back({outcome.name, outcome.line});
            return;
        case Kind::ListUnreadable:
            listError_ = ChooseText(swedish, texts::kListUnreadableList) + QString::fromStdString(outcome.reason);
            return;
        case Kind::ListNotAFile:
            listError_ = ChooseText(swedish, texts::kListUnreadableList) + ChooseText(swedish, texts::kNotARegularFile);
            return;
        case Kind::Failed:
            listError_ = ChooseText(swedish, texts::kCheckFailedUnexpectedly) + QStringLiteral(": ") +
                         QString::fromStdString(outcome.reason);
            listError_[0] = listError_[0].toUpper();  // the command's words begin a sentence here
            return;
        case Kind::Ok: ++counts_[kOk]; break;
        case Kind::WrongDigest:
            status = Status::WrongDigest;
            ++counts_[kWrong];
            break;
        case Kind::Missing:
            status = Status::Missing;
            ++counts_[kMissing];
            break;
        case Kind::Unreadable:
            status = Status::Unreadable;
            reason = QString::fromStdString(outcome.reason);
            ++counts_[kUnreadable];
            break;
        case Kind::Changed:
            status = Status::Unreadable;
            reason = ChooseText(swedish, texts::kFileChanged);
            ++counts_[kUnreadable];
            break;
    }
    rows_->SetStatus(outcome.entry, status, reason);
}

// The totals, or why the list could not be read (then no totals: nothing was checked); the first
// failure selected, so a few among thousands are seen without scrolling.
void ListCheckWindow::ShowEnd() {
    disconnect(watcher_, nullptr, this, nullptr);
    finished_ = true;
    const bool swedish = IsSwedish();
    const QString seconds =
        NumberText(std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count(), 2);
    if (!listError_.isEmpty()) {
        summary_->setText(listError_);
        progress_->setValue(0);
    } else if (!stopped_ && counts_[kOk] > 0 && counts_[kMissing] > 0 && counts_[kWrong] == 0 &&
               counts_[kUnreadable] == 0) {
        summary_->setText(ChooseText(swedish, texts::kListPresentOk)
                              .arg(QString::number(counts_[kOk]), QString::number(counts_[kMissing]), seconds) +
                          AlgorithmsFound());
        progress_->setValue(1000);
    } else {
        QString totals = ChooseText(swedish, texts::kListTotals)
                             .arg(counts_[kOk])
                             .arg(counts_[kWrong])
                             .arg(counts_[kMissing])
                             .arg(counts_[kUnreadable])
                             .arg(improper_)
                             .arg(seconds);
        totals += AlgorithmsFound();
        if (stopped_) {
            totals = ChooseText(swedish, texts::kListStopped) + totals +
                     ChooseText(swedish, texts::kListUnchecked).arg(rows_->Waiting());
        } else {
            progress_->setValue(1000);
        }
        summary_->setText(totals);
    }
    files_->ShowEnd();
    stopOrClose_->setText(ChooseText(swedish, texts::kListClose));
    stopOrClose_->setEnabled(true);
}

// What the list's entries are digests of, said after the totals; nothing for a list of none.
QString ListCheckWindow::AlgorithmsFound() const {
    if (algorithms_.isEmpty()) return {};
    return ChooseText(IsSwedish(), texts::kListOfAlgorithms).arg(algorithms_.join(QStringLiteral(", ")));
}

// At rest at once, whatever a read is doing: what the core still sends is not shown.
void ListCheckWindow::Stop() {
    check_->Stop();
    stopped_ = true;
    TakeOutcomes();  // what was ready before the stop
    if (!finished_) ShowEnd();
}
