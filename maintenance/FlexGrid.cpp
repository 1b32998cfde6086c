#include "maintenance/FlexGrid.h"

#include "database/Recordset.h"

#include <QHeaderView>
#include <QMouseEvent>

namespace kvl::maintenance
{

FlexGrid::FlexGrid(QWidget* parent) : QTableWidget(parent)
{
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Tab leaves the grid for the next control of the window, as in every other control.
    setTabKeyNavigation(false);
    horizontalHeader()->setSectionsClickable(false);
    verticalHeader()->setSectionsClickable(false);
    verticalHeader()->setDefaultSectionSize(verticalHeader()->minimumSectionSize());
    // The fixed first column holds no text; it stays visible as a narrow row marker.
    verticalHeader()->setMinimumWidth(16);
    fill(QStringList{QString()}, QList<QStringList>{QStringList{QString()}}, 1);
    connect(this, &QTableWidget::currentCellChanged, this,
            [this](int row, int col, int previousRow, int previousCol) {
                if (!m_binding && (row != previousRow || col != previousCol))
                    emit RowColChange();
            });
}

int FlexGrid::Rows() const
{
    return rowCount() + 1;
}

int FlexGrid::Cols() const
{
    return columnCount() + 1;
}

int FlexGrid::Row() const
{
    return qMax(currentRow(), 0) + 1;
}

int FlexGrid::Col() const
{
    return qMax(currentColumn(), 0) + 1;
}

QString FlexGrid::TextMatrix(int row, int col) const
{
    if (row < 0 || col < 0 || row >= Rows() || col >= Cols())
        return QString();
    const QTableWidgetItem* cell = nullptr;
    if (row == 0 && col == 0)
        return QString(); // the corner cell never holds text
    if (row == 0)
        cell = horizontalHeaderItem(col - 1);
    else if (col == 0)
        cell = verticalHeaderItem(row - 1);
    else
        cell = item(row - 1, col - 1);
    return cell ? cell->text() : QString();
}

void FlexGrid::Clear()
{
    for (int r = 0; r < rowCount(); ++r) {
        if (auto* h = verticalHeaderItem(r))
            h->setText(QString());
        for (int c = 0; c < columnCount(); ++c) {
            if (auto* cell = item(r, c))
                cell->setText(QString());
        }
    }
    for (int c = 0; c < columnCount(); ++c) {
        if (auto* h = horizontalHeaderItem(c))
            h->setText(QString());
    }
}

void FlexGrid::setDataSource(const database::Recordset* recordset)
{
    if (!recordset)
        return;
    // Read everything first, so that a recordset that fails leaves the grid as it was.
    const QStringList header = recordset->FieldNames();
    const int fields = recordset->FieldCount();
    const int records = recordset->RecordCount();
    QList<QStringList> rows;
    rows.reserve(qMax(records, 1));
    for (int r = 0; r < records; ++r) {
        QStringList row;
        row.reserve(fields);
        for (int f = 0; f < fields; ++f)
            row << recordset->Value(r, f).toString();
        rows << row;
    }
    if (rows.isEmpty())
        rows << QStringList();
    fill(header, rows, fields);
}

void FlexGrid::fill(const QStringList& header, const QList<QStringList>& rows, int dataCols)
{
    m_binding = true;
    clearContents();
    setRowCount(int(rows.size()));
    setColumnCount(dataCols);
    for (int c = 0; c < dataCols; ++c)
        setHorizontalHeaderItem(c, new QTableWidgetItem(header.value(c)));
    for (int r = 0; r < rows.size(); ++r) {
        setVerticalHeaderItem(r, new QTableWidgetItem(QString()));
        for (int c = 0; c < dataCols; ++c)
            setItem(r, c, new QTableWidgetItem(rows.at(r).value(c)));
    }
    if (rowCount() > 0 && columnCount() > 0)
        setCurrentCell(0, 0);
    sizeColumnsToContents();
    m_binding = false;
}

void FlexGrid::sizeColumnsToContents()
{
    resizeColumnsToContents();
    // No column grows wider than the grid shows, so that one long text line does not push the
    // columns after it out of sight.
    const int widest = qMax(viewport()->width(), 1);
    for (int c = 0; c < columnCount(); ++c) {
        if (columnWidth(c) > widest)
            setColumnWidth(c, widest);
    }
}

void FlexGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTableWidget::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton)
        emit DblClick();
}

} // namespace kvl::maintenance
