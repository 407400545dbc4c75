// SPDX-License-Identifier: MIT
#include "gui/list_rows_view.h"

#include <QEvent>
#include <QHeaderView>
#include <QStyle>

#include <algorithm>

#include "text/language.h"
#include "gui/status_color.h"
#include "text/texts.h"

ListRowsView::ListRowsView(ListRowsModel* rows, QWidget* parent) : QTableView(parent), rows_(rows) {
    setObjectName(QStringLiteral("lstFiles"));
    setModel(rows_);
    // Rows of one height, told once: the view then keeps nothing for each row.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    verticalHeader()->hide();
    setShowGrid(false);
    setWordWrap(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    horizontalHeader()->setSectionResizeMode(ListRowsModel::kFileColumn, QHeaderView::Stretch);
    horizontalHeader()->setStretchLastSection(false);
    horizontalHeader()->setHighlightSections(false);
    // The selected row's name and status in full, whatever the columns cut; a long name breaks
    // rather than widening the window.
    detail_ = new QLabel(parent);
    detail_->setObjectName(QStringLiteral("lblDetail"));
    detail_->setTextFormat(Qt::PlainText);
    detail_->setWordWrap(true);
    detail_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    detail_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Room for a name and its status from the start, so the list does not shrink once one is selected.
    detail_->setMinimumHeight(2 * detail_->fontMetrics().lineSpacing());
    failuresOnly_ = new QCheckBox(ChooseText(IsSwedish(), texts::kListFailuresOnly), parent);
    failuresOnly_->setObjectName(QStringLiteral("chkFailuresOnly"));
    FollowPalette();
    FitStatusColumn();
    connect(failuresOnly_, &QCheckBox::toggled, this, [this](bool on) {
        rows_->SetFailuresOnly(on);
        if (ended_) SelectFirstFailure();
        ShowDetail();
    });
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, &ListRowsView::ShowDetail);
}

void ListRowsView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange) FollowPalette();
    if (event->type() == QEvent::FontChange) FitStatusColumn();
    QTableView::changeEvent(event);
}

void ListRowsView::FollowRows() {
    rows_->ShowChanges();
    if (rows_->StatusTextsGeneration() != statusTextsFitted_) FitStatusColumn();
    ShowDetail();
}

void ListRowsView::ShowEnd() {
    ended_ = true;
    SelectFirstFailure();
    ShowDetail();
}

void ListRowsView::SelectFirstFailure() {
    if (const int first = rows_->FirstFailureRow(); first >= 0) {
        setCurrentIndex(rows_->index(first, 0));
        scrollTo(rows_->index(first, 0));
    }
}

void ListRowsView::FitStatusColumn() {
    statusTextsFitted_ = rows_->StatusTextsGeneration();
    QHeaderView* header = horizontalHeader();
    // As the style lays out an item's text and a header's label: a margin on either side.
    const int itemMargin = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1);
    const int headerMargin = 2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    int widest = header->fontMetrics().horizontalAdvance(
                     rows_->headerData(ListRowsModel::kStatusColumn, Qt::Horizontal, Qt::DisplayRole).toString()) +
                 headerMargin;
    const QFontMetrics metrics(font());
    for (const QString& text : rows_->StatusTexts()) widest = std::max(widest, metrics.horizontalAdvance(text) + itemMargin);
    header->resizeSection(ListRowsModel::kStatusColumn, widest + metrics.averageCharWidth());
}

void ListRowsView::ShowDetail() {
    const int row = currentIndex().row();
    const QString file = rows_->FileText(row), status = rows_->StatusText(row);
    detail_->setText(status.isEmpty() ? file : file + QLatin1Char('\n') + status);
}

// Green for OK and maroon for a failure, readable on the rows' background; a missing file in the
// rows' own text colour: in a download folder most listed files are simply not there.
void ListRowsView::FollowPalette() {
    const QPalette colors = palette();
    const QColor rows = colors.color(QPalette::Base);
    const QColor text = colors.color(QPalette::Text);
    rows_->SetColors(StatusColor(ComparisonStatus::Match, text, rows, rows),
                     StatusColor(ComparisonStatus::Mismatch, text, rows, rows));
}
