// SPDX-License-Identifier: MIT
#include "main/list_rows_model.h"

#include <algorithm>

#include "common/language.h"
#include "common/texts.h"
#include "platform/os/text_encoding.h"

namespace {

// Keeps the names and outcomes of a list check for a Qt table view, with the names packed into
// blocks and each found by one 64-bit word. AddRows appends names and Waiting statuses in step,
// SetStatus only records an outcome, and ShowChanges passes on what has gathered since its last
// call. While every row is shown, a row number is an entry number; with only failures shown it is
// an index into failures_, which EntryOfRow translates. The row count is then failuresShown_,
// which moves only inside a begin and end pair.
constexpr std::size_t kBlockSize = std::size_t{1} << 20;
constexpr int kFieldBits = 20;
// Two 20-bit fields leave 24 bits for the block number. The mask, 1,048,575, is one less than a
// block's size, so the longest name kept still fits one block.
constexpr std::uint64_t kFieldMask = (std::uint64_t{1} << kFieldBits) - 1;

}  // namespace

ListRowsModel::ListRowsModel(QObject* parent) : QAbstractTableModel(parent) {}

void ListRowsModel::KeepName(const std::string& name) {
    // A name that would pass the 20-bit length is cut there: no list line can hold one.
    const std::size_t length = std::min<std::size_t>(name.size(), kFieldMask);
    // A name lies whole in one block: with 1,048,570 bytes used, a 10-byte name starts the next
    // block at offset 0 and the last 6 bytes stay unused.
    if (blocks_.empty() || blockUsed_ + length > kBlockSize) {
        blocks_.push_back(std::make_unique<char[]>(kBlockSize));
        blockUsed_ = 0;
    }
    std::copy_n(name.data(), length, blocks_.back().get() + blockUsed_);
    // Five bytes at offset 12 of block 1 are stored as (1 << 40) | (12 << 20) | 5, which Name
    // takes apart.
    names_.push_back((std::uint64_t{blocks_.size() - 1} << (2 * kFieldBits)) | (std::uint64_t{blockUsed_} << kFieldBits) |
                     length);
    blockUsed_ += length;
}

std::string_view ListRowsModel::Name(std::size_t entry) const {
    const std::uint64_t at = names_[entry];
    return {blocks_[at >> (2 * kFieldBits)].get() + ((at >> kFieldBits) & kFieldMask), at & kFieldMask};
}

void ListRowsModel::AddRows(const std::vector<std::string>& names) {
    if (names.empty()) return;
    // New entries are Waiting, so they add no row to a view of failures and it is told nothing.
    const bool shown = !failuresOnly_;
    const std::size_t first = statuses_.size();
    if (shown) beginInsertRows({}, static_cast<int>(first), static_cast<int>(first + names.size() - 1));
    for (const std::string& name : names) KeepName(name);
    statuses_.resize(first + names.size(), Status::Waiting);
    waiting_ += names.size();
    if (shown) endInsertRows();
}

// Expects one outcome per entry, in the list's order: a failure is appended to failures_ without a
// look for an earlier one.
void ListRowsModel::SetStatus(std::size_t entry, Status status, const QString& reason) {
    if (entry >= statuses_.size()) return;
    if (statuses_[entry] == Status::Waiting) --waiting_;
    statuses_[entry] = status;
    if (!reason.isEmpty()) {
        auto found = reasonIndex_.constFind(reason);
        if (found == reasonIndex_.constEnd()) {
            found = reasonIndex_.insert(reason, static_cast<std::uint32_t>(reasons_.size()));
            reasons_ << reason;
        }
        reasonOf_.insert(static_cast<std::uint32_t>(entry), *found);
    }
    if (IsFailure(status)) failures_.push_back(static_cast<std::uint32_t>(entry));
    changedFrom_ = std::min(changedFrom_, entry);
    changedTo_ = std::max(changedTo_, entry);
}

void ListRowsModel::ShowChanges() {
    if (failuresOnly_) {
        // The outcomes come in the list's order, so new failures go after the ones shown.
        if (failures_.size() > failuresShown_) {
            beginInsertRows({}, static_cast<int>(failuresShown_), static_cast<int>(failures_.size() - 1));
            // rowCount reads this, so it must rise between begin and end. With 3 shown and 5
            // known, rows 3 and 4 are inserted.
            failuresShown_ = failures_.size();
            endInsertRows();
        }
    } else if (changedFrom_ <= changedTo_) {
        emit dataChanged(index(static_cast<int>(changedFrom_), kStatusColumn), index(static_cast<int>(changedTo_), kStatusColumn));
    }
    // First above last marks no change; the next SetStatus brings both to its entry.
    changedFrom_ = SIZE_MAX;
    changedTo_ = 0;
}

void ListRowsModel::SetFailuresOnly(bool failuresOnly) {
    if (failuresOnly == failuresOnly_) return;
    beginResetModel();
    failuresOnly_ = failuresOnly;
    // The reset makes the view read its rows again, so the failures known count as shown and the
    // gathered changes are dropped.
    failuresShown_ = failures_.size();
    changedFrom_ = SIZE_MAX;
    changedTo_ = 0;
    endResetModel();
}

int ListRowsModel::FirstFailureRow() const {
    if (failures_.empty()) return -1;
    return failuresOnly_ ? 0 : static_cast<int>(failures_.front());
}

void ListRowsModel::SetColors(const QColor& ok, const QColor& failure) {
    ok_ = ok;
    failure_ = failure;
    if (rowCount() > 0) emit dataChanged(index(0, kStatusColumn), index(rowCount() - 1, kStatusColumn), {Qt::ForegroundRole});
}

int ListRowsModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    return static_cast<int>(failuresOnly_ ? failuresShown_ : statuses_.size());
}

int ListRowsModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 2; }

std::size_t ListRowsModel::EntryOfRow(int row) const {
    return failuresOnly_ ? failures_[static_cast<std::size_t>(row)] : static_cast<std::size_t>(row);
}

QVariant ListRowsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const std::size_t entry = EntryOfRow(index.row());
    const Status status = statuses_[entry];
    if (role == Qt::DisplayRole) {
        if (index.column() == kFileColumn) {
            return QString::fromStdU16String(platform::DecodeFileName(std::string(Name(entry))));
        }
        // Indexed by Status, so the order must follow the enum's; Waiting has no text.
        static constexpr const TextPair* kTexts[] = {nullptr, &texts::kListOk, &texts::kListMismatch, &texts::kListMissing,
                                                     &texts::kListUnreadable};
        const TextPair* text = kTexts[static_cast<int>(status)];
        if (text == nullptr) return QString();
        const auto reason = reasonOf_.constFind(static_cast<std::uint32_t>(entry));
        return ChooseText(IsSwedish(), *text) +
               (reason == reasonOf_.constEnd() ? QString() : QStringLiteral(": ") + reasons_[static_cast<qsizetype>(*reason)]);
    }
    if (role == Qt::ForegroundRole && index.column() == kStatusColumn) {
        if (status == Status::Ok && ok_.isValid()) return ok_;
        if ((status == Status::WrongDigest || status == Status::Unreadable) && failure_.isValid()) return failure_;
    }
    return {};
}

QVariant ListRowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    return ChooseText(IsSwedish(), section == kFileColumn ? texts::kListFileColumn : texts::kListStatusColumn);
}
