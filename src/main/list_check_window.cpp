// SPDX-License-Identifier: MIT
#include "main/list_check_window.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QShortcut>
#include <QVBoxLayout>

#include <vector>

#include "common/language.h"
#include "digest/checksum_list.h"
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
    connect(&refresh_, &QTimer::timeout, this, &ListCheckWindow::TakeOutcomes);

    ListCheckSettings settings;
    settings.source = ListCheckSettings::Source::RegularFileOnly;
    settings.listName = platform::EncodeFileName(list.toStdU16String());
    settings.folder = FolderOfList(settings.listName);
    settings.announce = true;  // every row and the bytes to do before the first digest
    started_ = std::chrono::steady_clock::now();
    check_ = std::make_unique<ListCheck>(std::move(settings));
    refresh_.start(100);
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

// The outcomes come in as the core has them; the view shows them at most ten times a second.
void ListCheckWindow::TakeOutcomes() {
    std::vector<ListOutcome> outcomes;
    const bool more = check_->Take(outcomes, std::chrono::milliseconds(0));
    for (const ListOutcome& outcome : outcomes) Show(outcome);
    const bool swedish = IsSwedish();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
    const std::uint64_t done = check_->BytesDone();
    const double mebibytes = static_cast<double>(done) / (1 << 20);
    progress_->setValue(
        totalBytes_ == 0 ? 0 : static_cast<int>(1000.0 * static_cast<double>(done) / static_cast<double>(totalBytes_)));
    summary_->setText(ChooseText(swedish, texts::kListProgress)
                          .arg(mebibytes, 0, 'f', 1)
                          .arg(static_cast<double>(totalBytes_) / (1 << 20), 0, 'f', 1)
                          .arg(seconds > 0 ? mebibytes / seconds : 0.0, 0, 'f', 0));
    if (!more) ShowEnd();
}

void ListCheckWindow::Show(const ListOutcome& outcome) {
    using Kind = ListOutcome::Kind;
    const bool swedish = IsSwedish();
    Count count = kOk;
    QString reason = QString::fromStdString(outcome.reason);
    switch (outcome.kind) {
        case Kind::Listed: {
            auto* row = new QTreeWidgetItem(files_, {Shown(outcome.name), QString()});
            row->setData(0, Qt::UserRole, static_cast<qulonglong>(outcome.entry));
            totalBytes_ += outcome.size;
            return;
        }
        case Kind::Improper: ++improper_; return;
        case Kind::ListUnreadable:
            listError_ = ChooseText(swedish, texts::kListUnreadableList) + reason;
            return;
        case Kind::ListNotAFile:
            listError_ = ChooseText(swedish, texts::kListUnreadableList) + ChooseText(swedish, texts::kNotARegularFile);
            return;
        case Kind::Failed:
            listError_ = ChooseText(swedish, texts::kCheckFailedUnexpectedly) + QStringLiteral(": ") + reason;
            listError_[0] = listError_[0].toUpper();  // the command's words begin a sentence here
            return;
        case Kind::Ok: count = kOk; break;
        case Kind::WrongDigest: count = kWrong; break;
        case Kind::Missing: count = kMissing; break;
        case Kind::Unreadable: count = kUnreadable; break;
        case Kind::Changed:
            count = kUnreadable;
            reason = ChooseText(swedish, texts::kFileChanged);
            break;
    }
    QTreeWidgetItem* row = files_->topLevelItem(static_cast<int>(outcome.entry));
    if (!row) return;
    ++counts_[count];
    static constexpr const TextPair* kTexts[] = {&texts::kListOk, &texts::kListMismatch, &texts::kListMissing,
                                                 &texts::kListUnreadable};
    row->setText(1, ChooseText(swedish, *kTexts[count]) +
                        (count == kUnreadable && !reason.isEmpty() ? QStringLiteral(": ") + reason : QString()));
    // Green #008000 for OK, maroon #800000 for anything else, as the main window's status.
    row->setForeground(1, count == kOk ? QColor(Qt::darkGreen) : QColor(Qt::darkRed));
}

// The totals, or why the list could not be read (then no totals: nothing was checked).
void ListCheckWindow::ShowEnd() {
    refresh_.stop();
    finished_ = true;
    const bool swedish = IsSwedish();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
    if (!listError_.isEmpty()) {
        summary_->setText(listError_);
        progress_->setValue(0);
    } else {
        summary_->setText((stopped_ ? ChooseText(swedish, texts::kListStopped) : QString()) +
                          ChooseText(swedish, texts::kListTotals)
                              .arg(counts_[kOk])
                              .arg(counts_[kWrong])
                              .arg(counts_[kMissing])
                              .arg(counts_[kUnreadable])
                              .arg(improper_)
                              .arg(seconds, 0, 'f', 2));
        if (!stopped_) progress_->setValue(1000);
    }
    stopOrClose_->setText(ChooseText(swedish, texts::kListClose));
    stopOrClose_->setEnabled(true);
}

// At rest at once, whatever a read is doing: what the core still sends is not shown.
void ListCheckWindow::Stop() {
    check_->Stop();
    stopped_ = true;
    TakeOutcomes();  // what was ready before the stop
    if (!finished_) ShowEnd();
}
