// SPDX-License-Identifier: MIT
#include "main/list_rows_model.h"

#include <algorithm>

#include "common/language.h"
#include "common/texts.h"
#include "platform/os/text_encoding.h"

ListRowsModel::ListRowsModel(QObject* parent) : QAbstractTableModel(parent) {}

void ListRowsModel::AddRows(const std::vector<std::string>& names) {
    if (names.empty()) return;
    const bool shown = !failuresOnly_;
    if (shown) beginInsertRows({}, static_cast<int>(rows_.size()), static_cast<int>(rows_.size() + names.size() - 1));
    for (const std::string& name : names) {
        rows_.push_back({names_.size(), static_cast<std::uint32_t>(name.size()), 0, Status::Waiting});
        names_ += name;
    }
    waiting_ += names.size();
    if (shown) endInsertRows();
}

void ListRowsModel::SetStatus(std::size_t entry, Status status, const QString& reason) {
    if (entry >= rows_.size()) return;
    Row& row = rows_[entry];
    if (row.status == Status::Waiting) --waiting_;
    row.status = status;
    if (!reason.isEmpty()) {
        auto found = reasonIndex_.constFind(reason);
        if (found == reasonIndex_.constEnd()) {
            found = reasonIndex_.insert(reason, static_cast<std::uint32_t>(reasons_.size()));
            reasons_ << reason;
        }
        row.reason = *found;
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
            failuresShown_ = failures_.size();
            endInsertRows();
        }
    } else if (changedFrom_ <= changedTo_) {
        emit dataChanged(index(static_cast<int>(changedFrom_), kStatusColumn), index(static_cast<int>(changedTo_), kStatusColumn));
    }
    changedFrom_ = SIZE_MAX;
    changedTo_ = 0;
}

void ListRowsModel::SetFailuresOnly(bool failuresOnly) {
    if (failuresOnly == failuresOnly_) return;
    beginResetModel();
    failuresOnly_ = failuresOnly;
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
    return static_cast<int>(failuresOnly_ ? failuresShown_ : rows_.size());
}

int ListRowsModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 2; }

std::size_t ListRowsModel::EntryOfRow(int row) const {
    return failuresOnly_ ? failures_[static_cast<std::size_t>(row)] : static_cast<std::size_t>(row);
}

std::string_view ListRowsModel::Name(const Row& row) const {
    return std::string_view(names_).substr(row.nameStart, row.nameLength);
}

QVariant ListRowsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const Row& row = rows_[EntryOfRow(index.row())];
    if (role == Qt::DisplayRole) {
        if (index.column() == kFileColumn) {
            return QString::fromStdU16String(platform::DecodeFileName(std::string(Name(row))));
        }
        static constexpr const TextPair* kTexts[] = {nullptr, &texts::kListOk, &texts::kListMismatch, &texts::kListMissing,
                                                     &texts::kListUnreadable};
        const TextPair* text = kTexts[static_cast<int>(row.status)];
        if (text == nullptr) return QString();
        const QString& reason = reasons_[static_cast<qsizetype>(row.reason)];
        return ChooseText(IsSwedish(), *text) + (reason.isEmpty() ? QString() : QStringLiteral(": ") + reason);
    }
    if (role == Qt::ForegroundRole && index.column() == kStatusColumn) {
        if (row.status == Status::Ok && ok_.isValid()) return ok_;
        if ((row.status == Status::WrongDigest || row.status == Status::Unreadable) && failure_.isValid()) return failure_;
    }
    return {};
}

QVariant ListRowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    return ChooseText(IsSwedish(), section == kFileColumn ? texts::kListFileColumn : texts::kListStatusColumn);
}
