#pragma once
// A small fixed block of cells without headings or scroll bars: the header
// and declaration blocks of the return forms. Cells may be labels (shown
// bold), merged, and editable with a length limit. Enter moves right and the
// cursor cycles through the rows: past the last cell of the last row it goes
// back to row 0, column 1; Down and a wheel step down in the last row go to row 0.
#include <QAbstractTableModel>
#include <QTableView>
#include <functional>
#include <string>
#include <vector>

namespace quill {

class CellBlockModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  CellBlockModel(int rows, int columns, QObject* parent = nullptr);

  void setText(int row, int column, const std::string& text);
  std::string text(int row, int column) const;
  void setLabel(int row, int column, bool bold, bool centred);
  void setEditable(std::function<bool(int row, int column)> editable) {
    editable_ = std::move(editable);
  }
  void setReadOnly(bool readOnly);
  void setMaxLength(int length) { maxLength_ = length; }
  int maxLength() const { return maxLength_; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

 private:
  struct Cell {
    QString text;
    bool bold = false;
    bool centred = false;
  };
  int columns_;
  std::vector<std::vector<Cell>> cells_;
  std::function<bool(int, int)> editable_;
  bool readOnly_ = false;
  int maxLength_ = 0;
};

class CellBlock : public QTableView {
  Q_OBJECT
 public:
  static constexpr int kRowHeight = 21;

  CellBlock(int rows, const std::vector<int>& widths, QWidget* parent = nullptr);
  CellBlockModel* block() const { return model_; }
  // Merges cells of one row.
  void merge(int row, int column, int columnSpan);
  // Never editable, never focused, clicks go nowhere.
  void setInert();
  void setReadOnly(bool readOnly);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void advance();
  // Gives a cell whose text is longer than its column the room of columns
  // that need less; what still does not fit wraps onto a taller row. The
  // block keeps the width the layout gave it.
  void fitToContent();
  CellBlockModel* model_;
  std::vector<int> given_;
  bool inert_ = false;
  bool clickOnCurrent_ = false;
};

}  // namespace quill
