// SPDX-License-Identifier: MIT
// The rows of a list check, or of a list being made, for a view with uniform rows: one compact
// record per entry and per improper line, the names (and lines) kept once in one buffer and a
// reason shared by every row that has it, so that a list of a million entries costs a few tens of
// bytes a row beyond its names. Rows are added in the list's order and the entries given their
// status as the work goes; the view may show every row or only those that need the user's eye:
// the failures and the improper lines, still in the list's order.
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
    // Skipped: a FIFO, socket or device met in a walk, left out of a list being made.
    enum class Status : std::uint8_t { Waiting, Ok, WrongDigest, Missing, Unreadable, Improper, Skipped };
    enum Column { kFileColumn, kStatusColumn };

    // An entry's name, or an improper line as it stands (bytes, as the list holds them).
    struct NewRow {
        std::string text;
        std::uint64_t improperLine = 0;  // the line's number, from 1; 0 for an entry
    };

    explicit ListRowsModel(QObject* parent = nullptr);

    // Rows for the entries and improper lines, after those there are.
    void AddRows(const std::vector<NewRow>& rows);
    // The entry's status (entries counted from 0, improper lines not counted), with the system's
    // words for Unreadable. The view hears of the changes at the next ShowChanges.
    void SetStatus(std::size_t entry, Status status, const QString& reason = {});
    void ShowChanges();

    // Only the rows with a wrong digest, a missing, unreadable or skipped file, and the improper
    // lines; or every row.
    void SetFailuresOnly(bool failuresOnly);
    bool FailuresOnly() const { return failuresOnly_; }
    // The row in the view of the first failed file, else of the first improper line, or -1.
    int FirstFailureRow() const;
    std::size_t Entries() const { return statuses_.size() - improperRows_.size(); }
    std::size_t Waiting() const { return waiting_; }

    // The status of the row in the view, as the Status column shows it, and its name or line in
    // full (the File column cuts neither, but a view may).
    QString StatusText(int row) const;
    QString FileText(int row) const;
    // Every status text a row may show by now, each once (the improper line with the most digits
    // standing for all of them), so that a view can make room for the widest. Grows only; its
    // generation changes when it does.
    QStringList StatusTexts() const;
    std::uint32_t StatusTextsGeneration() const { return statusTextsGeneration_; }

    // The colours of the statuses: OK, the failures that need the user (wrong, unreadable), and
    // none for a missing file or an improper line (the view's own text colour).
    void SetColors(const QColor& ok, const QColor& failure);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    static bool IsFailure(Status status) {
        return status == Status::WrongDigest || status == Status::Missing || status == Status::Unreadable ||
               status == Status::Skipped;
    }
    std::size_t RowOfEntry(std::size_t entry) const;
    std::size_t ItemOfRow(int row) const;
    // The improper lines (of the first `improperShown_`) before the item.
    std::size_t ImproperShownBefore(std::size_t item) const;
    std::string_view Name(std::size_t item) const;
    void KeepName(std::string_view name);
    void StatusTextsGrew() { ++statusTextsGeneration_; }

    // Each item's name as where it lies in `blocks_`: the block, the offset in it and the
    // length, 20 bits each for the last two (no line of a list, and so no name, reaches 1 MiB).
    std::vector<std::uint64_t> names_;
    // The names one after the other in blocks of 1 MiB, never moved once written, so that a
    // growing list costs no copy of all its names.
    std::vector<std::unique_ptr<char[]>> blocks_;
    std::size_t blockUsed_ = 0;
    // One for each item: entries and improper lines in the list's order.
    std::vector<Status> statuses_;
    // The improper lines: their items, in order, and their numbers in the list.
    std::vector<std::uint32_t> improperRows_;
    std::vector<std::uint64_t> improperLines_;
    QHash<std::uint32_t, std::uint32_t> reasonOf_;  // item -> into reasons_, for the few that have one
    QStringList reasons_;
    QHash<QString, std::uint32_t> reasonIndex_;
    std::vector<std::uint32_t> failures_;  // the items that failed, in the list's order
    std::size_t waiting_ = 0;
    bool failuresOnly_ = false;
    // Status changes not yet told to the view: items [changedFrom, changedTo]; in the failures'
    // view, the failures and improper lines it knows of.
    std::size_t changedFrom_ = SIZE_MAX;
    std::size_t changedTo_ = 0;
    std::size_t failuresShown_ = 0;
    std::size_t improperShown_ = 0;
    std::uint8_t statusesSeen_ = 0;  // a bit for each Status some row has had
    std::uint32_t statusTextsGeneration_ = 0;
    QColor ok_, failure_;
};
