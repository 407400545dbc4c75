// SPDX-License-Identifier: MIT
#include "gui/list_rows_model.h"

#include <algorithm>

#include "text/language.h"
#include "text/texts.h"
#include "platform/os/text_encoding.h"

namespace {

// Serves a list's rows to a table view, and counts them in three ways: an item is any line kept,
// in the list's order; an entry leaves the improper lines out; a row is a place in the view, which
// may show every item or only failures and improper lines. AddRows appends items, SetStatus marks
// an entry and only notes the change, and ShowChanges then tells the view. The failures' view has
// no row table: its rows are worked out by binary search over failures_ and improperRows_, which
// must therefore stay sorted.
constexpr std::size_t kBlockSize = std::size_t{1} << 20;
constexpr int kFieldBits = 20;
constexpr std::uint64_t kFieldMask = (std::uint64_t{1} << kFieldBits) - 1;
// Enough of an improper line to know it again; a SHA-512 line is 130 bytes and a name.
constexpr std::size_t kKeptLineBytes = 1024;
constexpr std::string_view kCutMark = "\xe2\x80\xa6";  // U+2026, the ellipsis, in UTF-8

// One bit for each status, so WrongDigest, with the value 2, gives 1 << 2 = 4. The seven statuses
// fit the eight bits; a ninth would not.
std::uint8_t Bit(ListRowsModel::Status status) { return static_cast<std::uint8_t>(1u << static_cast<int>(status)); }

// At most kKeptLineBytes of the line, cut before a character rather than inside one.
std::string_view KeptLine(std::string_view line, bool& cut) {
    cut = line.size() > kKeptLineBytes;
    if (!cut) return line;
    std::size_t end = kKeptLineBytes;
    // line[end] is the first byte left out. While it continues a character (10xxxxxx), the cut
    // moves back, three steps at most since UTF-8 characters have up to four bytes. With a
    // three-byte character at 1022 to 1024, end goes from 1024 to 1022 and the whole character is
    // dropped.
    for (int back = 0; back < 3 && end > 0 && (static_cast<unsigned char>(line[end]) & 0xc0) == 0x80; ++back) --end;
    return line.substr(0, end);
}

}  // namespace

ListRowsModel::ListRowsModel(QObject* parent) : QAbstractTableModel(parent) {}

void ListRowsModel::KeepName(std::string_view name) {
    // A name that would pass the 20-bit length is cut there: no list line can hold one.
    const std::size_t length = std::min<std::size_t>(name.size(), kFieldMask);
    // A name is never split over two blocks: what is left of a block too full for it stays unused.
    // The length is at most 2^20 - 1, so a new block has room for it.
    if (blocks_.empty() || blockUsed_ + length > kBlockSize) {
        blocks_.push_back(std::make_unique<char[]>(kBlockSize));
        blockUsed_ = 0;
    }
    std::copy_n(name.data(), length, blocks_.back().get() + blockUsed_);
    // Block 2, offset 300 and length 45 become 2 << 40 | 300 << 20 | 45. Name takes them apart
    // with the same shifts.
    names_.push_back((std::uint64_t{blocks_.size() - 1} << (2 * kFieldBits)) | (std::uint64_t{blockUsed_} << kFieldBits) |
                     length);
    blockUsed_ += length;
}

// A view into the block itself, not a copy; the item must be below names_.size().
std::string_view ListRowsModel::Name(std::size_t item) const {
    const std::uint64_t at = names_[item];
    return {blocks_[at >> (2 * kFieldBits)].get() + ((at >> kFieldBits) & kFieldMask), at & kFieldMask};
}

void ListRowsModel::AddRows(const std::vector<NewRow>& rows) {
    if (rows.empty()) return;
    const std::size_t first = statuses_.size();
    const auto improper = static_cast<std::size_t>(
        std::count_if(rows.begin(), rows.end(), [](const NewRow& row) { return row.improperLine != 0; }));
    // The new improper lines come after every row there is, so after every failure too.
    const bool told = !failuresOnly_ || improper > 0;
    const int at = failuresOnly_ ? rowCount() : static_cast<int>(first);
    // The range is given before anything is added, and its last row is inclusive: three rows after
    // ten are 10 to 12. In the failures' view only the improper lines count, as new entries are
    // still waiting.
    if (told) beginInsertRows({}, at, at + static_cast<int>(failuresOnly_ ? improper : rows.size()) - 1);
    for (const NewRow& row : rows) {
        if (row.improperLine == 0) {
            KeepName(row.text);
            statuses_.push_back(Status::Waiting);
            continue;
        }
        bool cut = false;
        const std::string_view kept = KeptLine(row.text, cut);
        // The joined string lives until the call returns, and KeepName has copied its bytes by
        // then.
        KeepName(cut ? std::string(kept) + std::string(kCutMark) : kept);
        // The size before the push is this line's own item. improperRows_ and improperLines_ grow
        // together, so one position serves both.
        improperRows_.push_back(static_cast<std::uint32_t>(statuses_.size()));
        statuses_.push_back(Status::Improper);
        // The longest number stands for every line's status text.
        if (improperLines_.empty() || QString::number(row.improperLine).size() >
                                          QString::number(improperLines_.back()).size()) {
            StatusTextsGrew();
        }
        improperLines_.push_back(row.improperLine);
    }
    if (improper > 0) statusesSeen_ |= Bit(Status::Improper);
    waiting_ += rows.size() - improper;
    // In the failures' view this is what raises rowCount, so it has to stand between the begin and
    // the end of the insertion.
    improperShown_ = improperRows_.size();
    if (told) endInsertRows();
}

// Turns an entry's number into its item by adding the improper lines that precede it. With
// improper items 2 and 5, the entries before them number 2 and 4: entry 1 stays item 1, entry 2
// becomes item 3 and entry 4 becomes item 6.
std::size_t ListRowsModel::RowOfEntry(std::size_t entry) const {
    if (improperRows_.empty()) return entry;
    // Improper line j has improperRows_[j] - j entries before it, a count that never falls.
    std::size_t low = 0, high = improperRows_.size();
    while (low < high) {
        const std::size_t middle = (low + high) / 2;
        if (improperRows_[middle] - middle <= entry) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return entry + low;
}

void ListRowsModel::SetStatus(std::size_t entry, Status status, const QString& reason) {
    // An entry not yet added is ignored, and so is Improper, which only AddRows gives.
    if (entry >= Entries() || status == Status::Improper) return;
    const std::size_t item = RowOfEntry(entry);
    if (statuses_[item] == Status::Waiting) --waiting_;
    statuses_[item] = status;
    if (!(statusesSeen_ & Bit(status))) {
        statusesSeen_ |= Bit(status);
        StatusTextsGrew();
    }
    // Only a file that cannot be read has words of its own to show.
    if (status == Status::Unreadable && !reason.isEmpty()) {
        auto found = reasonIndex_.constFind(reason);
        if (found == reasonIndex_.constEnd()) {
            // Each different reason is stored once and numbered by its place in reasons_, so the
            // size is read before the text is appended.
            found = reasonIndex_.insert(reason, static_cast<std::uint32_t>(reasons_.size()));
            reasons_ << reason;
            StatusTextsGrew();
        }
        // Keyed by item, which stays the same whichever rows the view shows.
        reasonOf_.insert(static_cast<std::uint32_t>(item), *found);
    }
    // Statuses must be given in the list's order: the binary searches over failures_ need its
    // items rising.
    if (IsFailure(status)) failures_.push_back(static_cast<std::uint32_t>(item));
    // One range covers all changes: items 7 and 12 give 7 to 12, and the rows between are merely
    // drawn again.
    changedFrom_ = std::min(changedFrom_, item);
    changedTo_ = std::max(changedTo_, item);
}

std::size_t ListRowsModel::ImproperShownBefore(std::size_t item) const {
    const auto end = improperRows_.begin() + static_cast<std::ptrdiff_t>(improperShown_);
    return static_cast<std::size_t>(std::lower_bound(improperRows_.begin(), end, item) - improperRows_.begin());
}

void ListRowsModel::ShowChanges() {
    if (failuresOnly_) {
        // The outcomes come in the list's order, so the new failures go after the ones shown,
        // each run of them between the same improper lines in one insertion.
        for (std::size_t i = failuresShown_; i < failures_.size();) {
            // With improper items 2 and 5 shown and new failures 1, 3, 4 and 6, the runs are 1,
            // then 3 and 4, then 6. They are inserted at row 0, at rows 2 to 3 and at row 5, which
            // leaves the items in the order 1 to 6.
            const std::size_t before = ImproperShownBefore(failures_[i]);
            std::size_t j = i + 1;
            while (j < failures_.size() && ImproperShownBefore(failures_[j]) == before) ++j;
            const int at = static_cast<int>(i + before);
            beginInsertRows({}, at, at + static_cast<int>(j - i) - 1);
            // Raised run by run, so that rowCount and ItemOfRow agree with each insertion as the
            // view hears of it.
            failuresShown_ = j;
            endInsertRows();
            i = j;
        }
    } else if (changedFrom_ <= changedTo_) {
        emit dataChanged(index(static_cast<int>(changedFrom_), kStatusColumn), index(static_cast<int>(changedTo_), kStatusColumn));
    }
    // From above to is the empty range, so a call with nothing new emits nothing.
    changedFrom_ = SIZE_MAX;
    changedTo_ = 0;
}

void ListRowsModel::SetFailuresOnly(bool failuresOnly) {
    if (failuresOnly == failuresOnly_) return;
    // Nearly every row may change its item, so the view starts over rather than being told of
    // single rows. It also loses its current row, which ListRowsView chooses again once the work
    // has ended.
    beginResetModel();
    failuresOnly_ = failuresOnly;
    failuresShown_ = failures_.size();
    improperShown_ = improperRows_.size();
    changedFrom_ = SIZE_MAX;
    changedTo_ = 0;
    endResetModel();
}

std::size_t ListRowsModel::ItemOfRow(int row) const {
    if (!failuresOnly_) return static_cast<std::size_t>(row);
    // The row-th of the failures and improper lines shown, merged in the list's order: the first
    // item with more than `row` of them at or before it.
    const auto failuresEnd = failures_.begin() + static_cast<std::ptrdiff_t>(failuresShown_);
    const auto improperEnd = improperRows_.begin() + static_cast<std::ptrdiff_t>(improperShown_);
    std::size_t low = 0, high = statuses_.size();
    while (low < high) {
        const std::size_t middle = (low + high) / 2;
        const auto atOrBefore = (std::upper_bound(failures_.begin(), failuresEnd, middle) - failures_.begin()) +
                                (std::upper_bound(improperRows_.begin(), improperEnd, middle) - improperRows_.begin());
        if (atOrBefore > row) {
            high = middle;
        } else {
            low = middle + 1;
        }
    }
    return low;
}

int ListRowsModel::FirstFailureRow() const {
    std::size_t item;
    // In the failures' view only what the view has been told of counts, so the row returned exists
    // there. A failure is preferred even when an improper line stands earlier.
    if (failuresOnly_ ? failuresShown_ > 0 : !failures_.empty()) {
        item = failures_.front();
    } else if (failuresOnly_ ? improperShown_ > 0 : !improperRows_.empty()) {
        item = improperRows_.front();
    } else {
        return -1;
    }
    if (!failuresOnly_) return static_cast<int>(item);
    const auto failuresEnd = failures_.begin() + static_cast<std::ptrdiff_t>(failuresShown_);
    return static_cast<int>((std::lower_bound(failures_.begin(), failuresEnd, item) - failures_.begin()) +
                            ImproperShownBefore(item));
}

void ListRowsModel::SetColors(const QColor& ok, const QColor& failure) {
    ok_ = ok;
    failure_ = failure;
    if (rowCount() > 0) emit dataChanged(index(0, kStatusColumn), index(rowCount() - 1, kStatusColumn), {Qt::ForegroundRole});
}

int ListRowsModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    // The shown counts, not the sizes of the vectors: failures that SetStatus has noted must not
    // become rows before ShowChanges inserts them.
    return static_cast<int>(failuresOnly_ ? failuresShown_ + improperShown_ : statuses_.size());
}

int ListRowsModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 2; }

QString ListRowsModel::FileText(int row) const {
    // ListRowsView asks with row -1 when no row is current, and gets an empty text.
    if (row < 0 || row >= rowCount()) return {};
    const std::size_t item = ItemOfRow(row);
    const std::string_view name = Name(item);
    if (statuses_[item] != Status::Improper) return QString::fromStdU16String(platform::DecodeFileName(std::string(name)));
    // The reader gives a line too long to keep as one line end, which no line can hold.
    if (name == "\n") return ChooseText(IsSwedish(), texts::kListLineTooLong);
    return QString::fromStdU16String(platform::FromUtf8(std::string(name)));
}

QString ListRowsModel::StatusText(int row) const {
    if (row < 0 || row >= rowCount()) return {};
    const std::size_t item = ItemOfRow(row);
    const bool swedish = IsSwedish();
    switch (statuses_[item]) {
        case Status::Waiting: return {};
        case Status::Ok: return ChooseText(swedish, texts::kListOk);
        case Status::WrongDigest: return ChooseText(swedish, texts::kListMismatch);
        case Status::Missing: return ChooseText(swedish, texts::kListMissing);
        case Status::Skipped: return ChooseText(swedish, texts::kListSkipped);
        case Status::Unreadable: {
            // An unreadable file whose status came without a reason has no record here and shows
            // the plain text.
            const auto reason = reasonOf_.constFind(static_cast<std::uint32_t>(item));
            return ChooseText(swedish, texts::kListUnreadable) +
                   (reason == reasonOf_.constEnd() ? QString() : QStringLiteral(": ") + reasons_[static_cast<qsizetype>(*reason)]);
        }
        case Status::Improper: {
            const auto line = std::lower_bound(improperRows_.begin(), improperRows_.end(), item) - improperRows_.begin();
            return ChooseText(swedish, texts::kListImproper).arg(improperLines_[static_cast<std::size_t>(line)]);
        }
    }
    return {};
}

QStringList ListRowsModel::StatusTexts() const {
    const bool swedish = IsSwedish();
    QStringList shown;
    const struct {
        Status status;
        const TextPair& text;
    } fixed[] = {{Status::Ok, texts::kListOk}, {Status::WrongDigest, texts::kListMismatch}, {Status::Missing, texts::kListMissing},
                 {Status::Skipped, texts::kListSkipped}};
    for (const auto& [status, text] : fixed) {
        if (statusesSeen_ & Bit(status)) shown << ChooseText(swedish, text);
    }
    // The text without a reason is listed as well, since a row may show it alone.
    if (statusesSeen_ & Bit(Status::Unreadable)) shown << ChooseText(swedish, texts::kListUnreadable);
    for (const QString& reason : reasons_) shown << ChooseText(swedish, texts::kListUnreadable) + QStringLiteral(": ") + reason;
    if (!improperLines_.empty()) {
        shown << ChooseText(swedish, texts::kListImproper).arg(improperLines_.back());  // the largest number
    }
    return shown;
}

QVariant ListRowsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        const QString text = index.column() == kFileColumn ? FileText(index.row()) : StatusText(index.row());
        // A row still waiting has no tip to show.
        return role == Qt::ToolTipRole && text.isEmpty() ? QVariant() : QVariant(text);
    }
    if (role == Qt::ForegroundRole && index.column() == kStatusColumn) {
        const Status status = statuses_[ItemOfRow(index.row())];
        if (status == Status::Ok && ok_.isValid()) return ok_;
        // Any other status gets no colour from here, so the view draws it in its own.
        if ((status == Status::WrongDigest || status == Status::Unreadable) && failure_.isValid()) return failure_;
    }
    return {};
}

QVariant ListRowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    return ChooseText(IsSwedish(), section == kFileColumn ? texts::kListFileColumn : texts::kListStatusColumn);
}
