#pragma once
// The editable grid of the return forms on Qt model/view: one or two heading
// rows with word-wrapped and grouped headings, the data rows (or a sheet's
// lines, with their merged cells) of a GridData, and a footer row that never
// scrolls away (a second view kept in step with the first). Cells are edited
// as their declaration says: choose-only pick lists with a blank first entry
// filled when they open, typed entries with an optional length limit, dates.
// Editing starts with the first key or click, also right after a click on
// the current cell. A pick list never writes a code the operator did not
// choose: a code its list no longer offers stays, shown in the list.
// Enter moves to the next cell; Enter or a pick in the grid's appending
// column of the last row appends a row; Ctrl+Delete removes the current row
// but never the only one. Every move of the current cell scrolls it into
// view, in the grid and in any scroll area around it. The grid grows and
// shrinks by row height up to its visible row count; a sheet shows all its
// lines. The first editable grid of a window takes the focus in its first
// editable cell when the window is first shown. Cells freed before the grid
// (its form going away) are never read again, and an editor still open then
// commits nothing.
#include <QAbstractTableModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QWidget>
#include <functional>
#include <string>

#include "engine/grid_table.h"

class QScrollBar;

namespace quill {

// The data rows of a GridData. Display shows amounts with two decimals;
// the edit role holds the stored text. Setting a cell recomputes its row.
class GridDataModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  GridDataModel(GridData& grid, RecalcContext context, QObject* parent = nullptr);
  ~GridDataModel() override;

  // The cells; only while attached().
  GridData& grid() const { return *grid_; }
  // False once the GridData is destroyed (its form going away before its
  // widgets): the model then shows no row and takes no edit, so an editor
  // still open never commits into freed cells.
  bool attached() const { return grid_ != nullptr; }
  const GridDefinition& definition() const { return def_; }
  const RecalcContext& context() const { return context_; }
  void setReadOnly(bool readOnly);
  bool readOnly() const { return readOnly_; }

  void appendRow();
  bool deleteRow(int row);
  // After the GridData was refilled from outside.
  void reload();

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

 signals:
  void footerChanged();
  // The operator changed a cell's text or removed a row (not on reload).
  void edited();

 private:
  void detach();

  GridData* grid_;
  const GridDefinition& def_;
  int watch_;
  RecalcContext context_;
  bool readOnly_ = false;
};

// The footer row of a GridData: "合计", "——" and the sums.
class GridFooterModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit GridFooterModel(const GridData& grid, QObject* parent = nullptr);
  ~GridFooterModel() override;
  void refresh();
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

 private:
  const GridData* grid_;
  const GridDefinition& def_;
  int watch_;
};

// Editors by column kind.
class EditGridDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  EditGridDelegate(GridDataModel& model, QObject* parent);

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model,
                    const QModelIndex& index) const override;
  // How the edit now ending was ended; clears it.
  enum class Ending { None, Enter, Pick };
  Ending takeEnding();

 signals:
  // A code other than the blank was chosen in a pick list.
  void picked(int row, int column, const QString& code, const QString& name) const;
  // A pick list needs another cell of its row first: the operator is told and sent there.
  void needsCell(int row, int column, const QString& hint) const;
  // The open editor was double-clicked.
  void editorDoubleClicked() const;

 private:
  bool eventFilter(QObject* object, QEvent* event) override;

  GridDataModel& model_;
  Ending ending_ = Ending::None;
};

class EditGridView;

class EditGrid : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kHeadingHeight = 42;
  static constexpr int kRowHeight = 21;

  EditGrid(GridData& grid, RecalcContext context, QWidget* parent = nullptr);
  // An editor still open is dropped without committing: a grid going away
  // writes nothing.
  ~EditGrid() override;

  QTableView* view() const;
  QTableView* footerView() const { return footer_; }
  GridDataModel* model() const { return model_; }
  GridFooterModel* footerModel() const { return footerModel_; }
  GridData& grid() const { return model_->grid(); }

  // View mode: nothing editable, no rows added or removed.
  void setReadOnly(bool readOnly);
  // After the GridData was refilled from outside (a restore).
  void reload();

  // GridAddRow: appends an empty data row before the footer.
  void addRow();
  // Removes a data row; the only one stays. Returns whether it was removed.
  bool deleteRow(int row);

  // Heading + visible data rows + footer + scroll bar: the height the grid takes.
  int preferredHeight() const;

  // The first cell the operator may edit (row by row), invalid when none or
  // in view mode.
  QModelIndex firstEditableCell() const;
  // Makes the first editable cell current and gives the grid the focus.
  // The first grid of a window does so by itself when the window is first
  // shown, so a new form opens ready for typing.
  void focusFirstCell();
  // Scrolls the view and every scroll area around it so that the cell is
  // in view; done after every move of the current cell.
  void revealCell(const QModelIndex& index);

 signals:
  void heightChanged(int height);
  // Text for the form's status bar (empty clears it).
  void statusText(const QString& text);
  // A hint for the operator (a pick list that needs another cell first).
  void hint(const QString& text);
  // A cell (or its open editor) was double-clicked.
  void cellDoubleClicked(int row, int column);
  // Enter in the unique column of the last row found the same text in
  // another row, and the row holds more than that text, so it stays.
  void duplicateKept(int row, int otherRow);

 protected:
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void updateHeight();
  void applySpans();
  // The definition's widths, widened where content needs more (see column_fit.h).
  void fitColumns();
  void cellClicked(const QModelIndex& index);
  friend class EditGridView;

  GridDataModel* model_;
  GridFooterModel* footerModel_;
  EditGridDelegate* delegate_;
  EditGridView* view_;
  QTableView* footer_;
  QWidget* footerPad_;
  QScrollBar* hbar_;
  bool shown_ = false;
};

}  // namespace quill
