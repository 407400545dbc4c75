// SPDX-License-Identifier: MIT
// The table both list windows show their rows in (the window that checks a list and the one that
// makes it): uniform rows over a ListRowsModel, the Status column as wide as the widest status
// any row shows and the File column taking the rest, green for OK and maroon for a failure in the
// scheme's colours; with the label that shows the selected row's name and status in full, and
// the box that shows the failures only. The label and the box are the window's to lay out.
#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QTableView>

#include <cstdint>

#include "gui/list_rows_model.h"

class ListRowsView : public QTableView {
    Q_OBJECT
public:
    // Over `rows`; the label and the box are children of `parent`.
    ListRowsView(ListRowsModel* rows, QWidget* parent);

    QLabel* Detail() const { return detail_; }
    QCheckBox* FailuresOnly() const { return failuresOnly_; }
    // After a look at the work: the new rows shown, room made for new statuses, the detail told.
    void FollowRows();
    // At the work's end: the first failure selected, so a few among thousands are seen without
    // scrolling, and again whenever the failures are shown or all rows.
    void ShowEnd();

protected:
    void changeEvent(QEvent* event) override;

private:
    void FollowPalette();
    void FitStatusColumn();
    void ShowDetail();
    void SelectFirstFailure();

    ListRowsModel* rows_;
    QLabel* detail_;
    QCheckBox* failuresOnly_;
    std::uint32_t statusTextsFitted_ = 0;  // the model's generation of them the column fits
    bool ended_ = false;
};
