// SPDX-License-Identifier: MIT
// The rows of a list check for a view with uniform rows: one compact record per entry, the names
// kept once in one buffer and a reason shared by every row that has it, so that a list of a
// million entries costs a few tens of bytes a row beyond its names. Rows are added in the list's
// order and given their status as the check goes; the view may show every row or only those that
// need the user's eye.
#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QHash>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class ListRowsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum class Status : std::uint8_t { Waiting, Ok, WrongDigest, Missing, Unreadable };
    enum Column { kFileColumn, kStatusColumn };

    explicit ListRowsModel(QObject* parent = nullptr);

    // Rows for the names (bytes, as the list holds them), after those there are.
    void AddRows(const std::vector<std::string>& names);
    // The entry's status, with the system's words for Unreadable. The view hears of the changes
    // at the next ShowChanges.
    void SetStatus(std::size_t entry, Status status, const QString& reason = {});
    void ShowChanges();

    // Only the rows with a wrong digest, a missing or an unreadable file, or every row.
    void SetFailuresOnly(bool failuresOnly);
    bool FailuresOnly() const { return failuresOnly_; }
    // The row in the view of the first failure, or -1.
    int FirstFailureRow() const;
    std::size_t Entries() const { return statuses_.size(); }
    std::size_t Waiting() const { return waiting_; }

    // The colours of the statuses: OK, the failures that need the user (wrong, unreadable), and
    // none for a missing file (the view's own text colour).
    void SetColors(const QColor& ok, const QColor& failure);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    static bool IsFailure(Status status) { return status != Status::Waiting && status != Status::Ok; }
    std::size_t EntryOfRow(int row) const;
    std::string_view Name(std::size_t entry) const;
    void KeepName(const std::string& name);

    // Each entry's name as where it lies in `blocks_`: the block, the offset in it and the
    // length, 20 bits each for the last two (no line of a list, and so no name, reaches 1 MiB).
    std::vector<std::uint64_t> names_;
    // The names one after the other in blocks of 1 MiB, never moved once written, so that a
    // growing list costs no copy of all its names.
    std::vector<std::unique_ptr<char[]>> blocks_;
    std::size_t blockUsed_ = 0;
    std::vector<Status> statuses_;
    QHash<std::uint32_t, std::uint32_t> reasonOf_;  // entry -> into reasons_, for the few that have one
    QStringList reasons_;
    QHash<QString, std::uint32_t> reasonIndex_;
    std::vector<std::uint32_t> failures_;  // the entries that failed, in the list's order
    std::size_t waiting_ = 0;
    bool failuresOnly_ = false;
    // Status changes not yet told to the view: entries [changedFrom, changedTo], failures from
    // failuresShown_ on.
    std::size_t changedFrom_ = SIZE_MAX;
    std::size_t changedTo_ = 0;
    std::size_t failuresShown_ = 0;
    QColor ok_, failure_;
};
