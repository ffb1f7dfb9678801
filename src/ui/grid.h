#pragma once
// The project's grid on Qt model/view. GridModel holds a table of texts and
// how it is laid out: columns (width, alignment, label column), heading rows
// at the top and footer rows at the bottom, and merged cells. Grid shows such
// a model: label columns, heading and footer rows look like header cells and
// cannot be selected; the other cells are read-only and selected by row.
#include <QAbstractTableModel>
#include <QList>
#include <QStringList>
#include <QTableView>
#include <string>
#include <vector>

namespace quill {

struct GridColumn {
  int width = 64;
  Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
  bool fixed = false;  // a label column, drawn like a header cell
};

// A merged cell: the top-left cell covers rowSpan x columnSpan cells.
struct GridSpan {
  int row = 0;
  int column = 0;
  int rowSpan = 1;
  int columnSpan = 1;
};

class GridModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  // True for a cell drawn like a header cell (label column, heading or footer row).
  static constexpr int FixedRole = Qt::UserRole + 1;

  explicit GridModel(QObject* parent = nullptr);

  // The columns decide the column count. Resets the model.
  void setColumns(std::vector<GridColumn> columns);
  // The first `heading` rows and the last `footer` rows are fixed. Resets the model.
  void setFixedRows(int heading, int footer);
  // Alignment of the heading and footer rows; centred unless set.
  void setFixedRowAlignment(Qt::Alignment alignment);
  // The cell texts, row by row; short rows are padded with empty cells,
  // texts beyond the last column are dropped. Resets the model.
  void setRows(QList<QStringList> rows);
  void setRows(const std::vector<std::vector<std::string>>& utf8Rows);
  // Merges cells; merged cells stay across later setRows calls.
  void setSpan(const GridSpan& span);
  void clearSpans();

  // Body cells of this column hold a check box, unticked after every setRows.
  void setCheckColumn(int column);
  bool isChecked(int row) const;
  // A body row without a check box (it cannot be chosen) until the next setRows.
  void setCheckable(int row, bool checkable);
  void setChecked(int row, bool checked);

  // A tip shown over every cell of a row until the next setRows.
  void setRowToolTip(int row, const QString& tip);

  const std::vector<GridColumn>& columns() const { return columns_; }
  const std::vector<GridSpan>& spans() const { return spans_; }
  QString text(int row, int column) const;
  bool isFixed(int row, int column) const;
  // The rows that can be selected: between the heading and the footer.
  int firstBodyRow() const;
  int lastBodyRow() const;  // firstBodyRow() - 1 when there are none

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  // (columns, rows) covered by a merged cell's top-left index; 1x1 elsewhere.
  QSize span(const QModelIndex& index) const override;

 signals:
  void spansChanged();

 private:
  bool isFixedRow(int row) const;
  bool isCheckCell(int row, int column) const;

  std::vector<GridColumn> columns_;
  QList<QStringList> rows_;
  std::vector<GridSpan> spans_;
  int headingRows_ = 0;
  int footerRows_ = 0;
  int checkColumn_ = -1;
  std::vector<bool> checked_;
  std::vector<bool> uncheckable_;
  std::vector<QString> toolTips_;
  Qt::Alignment fixedRowAlignment_ = Qt::AlignCenter;
};

class Grid : public QTableView {
  Q_OBJECT
 public:
  static constexpr int kDefaultRowHeight = 24;

  explicit Grid(QWidget* parent = nullptr);

  GridModel* gridModel() const { return model_; }
  // A list: one heading row and one footer row, centred cells, the given
  // column widths (a width of 0 hides the column), an optional label column
  // (the row numbers) and an optional column of check boxes.
  void setListColumns(const std::vector<int>& widths, int labelColumn = -1, int checkColumn = -1);
  int defaultRowHeight() const { return kDefaultRowHeight; }
  // The size that shows every column whole and `height` pixels of rows; the
  // width leaves room for the vertical scroll bar when the rows do not fit.
  QSize sizeForHeight(int height) const;
  // The size that shows every row and column.
  QSize fittedSize() const;

 signals:
  void cellClicked(int row, int column);

 protected:
  void wheelEvent(QWheelEvent* event) override;
  QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;

 private:
  void applyLayout();
  void applySpans();
  void fitColumns();
  void selectBodyRow(int row);

  GridModel* model_;
  int wheelRemainder_ = 0;
};

}  // namespace quill
