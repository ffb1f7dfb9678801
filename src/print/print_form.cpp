/*
 * Turns a shown form into a printable copy and paints it onto pages. FormReader walks the widget
 * tree and its layouts, turning labels, fields and check states into text blocks and grids or
 * table views into tables with merged cells, shaded headings and footers. CopyPainter measures
 * column widths and row heights with CopyFonts, shrinking the type when a table's unbreakable
 * texts are wider than the page, then paints the page slices print::paginate produces; paintCopy
 * drives this with progress and cancelling, and the print, preview and PDF entry points wrap it.
 * addPrintAction adds a print menu to a stored form, while printStoredMaterial and savePdf open a
 * stored material hidden in view mode to copy it.
 */
#include "print/print_form.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPdfWriter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSaveFile>
#include <QScrollArea>
#include <QShortcut>
#include <QTabWidget>
#include <QTextDocument>
#include <QTextEdit>
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <numeric>
#include <optional>
#include <unordered_map>

#include "base/error.h"
#include "base/names.h"
#include "store/material_types.h"
#include "store/materials.h"
#include "ui/call_waiter.h"
#include "ui/edit_grid.h"
#include "ui/grid.h"
#include "ui/stored_form.h"

namespace quill {

namespace {

using print::Align;
using print::Block;
using print::Cell;
using print::Row;
using print::Table;

QString qs(const std::string& s) { return QString::fromStdString(s); }
std::string us(const QString& s) { return s.toStdString(); }

// ---- Reading the form ------------------------------------------------------------

QString plain(const QString& text) {
  // mightBeRichText is a guess: plain text is returned as it is, anything that looks like markup
  // is parsed as HTML and flattened, so tags never reach the page.
  if (!Qt::mightBeRichText(text)) return text;
  QTextDocument doc;
  doc.setHtml(text);
  return doc.toPlainText();
}

Align alignOf(const QVariant& v) {
  // A cell without an alignment role prints left; when both horizontal centre and right are set,
  // centre wins.
  if (!v.isValid()) return Align::Left;
  const Qt::Alignment a = Qt::Alignment(v.toInt());
  if (a & Qt::AlignHCenter) return Align::Centre;
  if (a & Qt::AlignRight) return Align::Right;
  return Align::Left;
}

Cell modelCell(const QAbstractItemModel& model, int row, int column) {
  const QModelIndex index = model.index(row, column);
  Cell cell;
  QString text = plain(model.data(index, Qt::DisplayRole).toString());
  const QVariant check = model.data(index, Qt::CheckStateRole);
  // A checkable cell gets "√ " before its text when checked and nothing when unchecked, so an
  // unchecked box prints as its bare text.
  if (check.isValid())
    text = (check.toInt() == Qt::Checked ? QStringLiteral("√ ") : QString()) + text;
  cell.text = us(text);
  cell.align = alignOf(model.data(index, Qt::TextAlignmentRole));
  const QVariant font = model.data(index, Qt::FontRole);
  // Bold only when the model supplies a font; otherwise the Cell's own default stands.
  if (font.isValid()) cell.bold = font.value<QFont>().bold();
  return cell;
}

// The shown columns of a view and their widths.
struct Columns {
  // Model column numbers of the shown columns, in order; widths is parallel to it and shownIndex
  // maps a model column to its position there.
  std::vector<int> logical;  // shown columns in order
  std::vector<int> widths;
  std::map<int, int> shownIndex;
  // Shown columns in [first, first + span).
  int shownIn(int first, int span) const {
    int n = 0;
    for (int c : logical) n += (c >= first && c < first + span) ? 1 : 0;
    return n;
  }
};

// A row of a view's model, its merged cells mapped onto the shown columns.
Row viewRow(const QTableView* view, const QAbstractItemModel& model, const Columns& cols, int row,
            std::vector<std::vector<bool>>* covered) {
  // covered marks positions swallowed by a merged cell above or to the left; they are emitted with
  // columnSpan 0 so every row keeps one cell per shown column.
  Row out;
  for (size_t i = 0; i < cols.logical.size(); ++i) {
    const int c = cols.logical[i];
    Cell cell;
    if (covered && (*covered)[static_cast<size_t>(row)][i]) {
      cell.columnSpan = 0;
      out.push_back(cell);
      continue;
    }
    cell = modelCell(model, row, c);
    // A list or field set into the cell (a header's pick list) shows its own text.
    if (QWidget* w = view ? view->indexWidget(model.index(row, c)) : nullptr) {
      // A combo box or line edit set into the cell replaces the model's text with what it shows;
      // any other index widget leaves the model text.
      if (auto* combo = qobject_cast<QComboBox*>(w)) cell.text = us(combo->currentText());
      else if (auto* edit = qobject_cast<QLineEdit*>(w)) cell.text = us(edit->text());
    }
    if (view) {
      const int columnSpan = view->columnSpan(row, c), rowSpan = view->rowSpan(row, c);
      if (columnSpan > 1 || rowSpan > 1) {
        // The view's span counts model columns; it is converted to shown columns so hidden ones do
        // not widen the cell.
        cell.columnSpan = std::max(1, cols.shownIn(c, columnSpan));
        cell.rowSpan = rowSpan;
        // Marks every shown position the merged cell covers except its own origin, clipped to the
        // table's rows and shown columns, so the rows below emit placeholders.
        if (covered)
          for (int r = row; r < row + rowSpan && r < static_cast<int>(covered->size()); ++r)
            for (size_t k = i; k < i + static_cast<size_t>(cell.columnSpan) && k < cols.logical.size(); ++k)
              if (r != row || k != i) (*covered)[static_cast<size_t>(r)][k] = true;
      }
    }
    out.push_back(cell);
  }
  return out;
}

// Collects pieces of one line in line_ while inside a row and turns them into a Text block, joined
// by two spaces, whenever the row ends or a widget outside a row arrives; titles, subtitles and
// tables flush first, so blocks come out in the form's order.
class FormReader {
 public:
  print::Document doc;

  void widget(QWidget* w, bool inRow) {
    // A hidden widget and everything inside it are left out of the copy.
    if (!w || w->isHidden()) return;
    // EditGrid is tried before QTableView so its heading groups and footer are read.
    if (auto* grid = qobject_cast<EditGrid*>(w)) return editGrid(grid);
    if (auto* view = qobject_cast<QTableView*>(w)) return tableView(view);
    if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
      // Every tab page is printed in turn under its tab text, '&' mnemonics removed, whether or
      // not it is the page on screen.
      flush();
      for (int i = 0; i < tabs->count(); ++i) {
        text(Block::Kind::SubTitle, tabs->tabText(i).remove('&'));
        contents(tabs->widget(i));
      }
      return;
    }
    // A scroll area is read as its inner widget, in the same row context.
    if (auto* scroll = qobject_cast<QScrollArea*>(w)) return widget(scroll->widget(), inRow);
    if (auto* label = qobject_cast<QLabel*>(w)) return labelText(label, inRow);
    if (auto* box = qobject_cast<QCheckBox*>(w))
      return piece((box->isChecked() ? "[√] " : "[  ] ") + box->text().remove('&'), inRow);
    if (auto* radio = qobject_cast<QRadioButton*>(w))
      return piece((radio->isChecked() ? "(●) " : "(  ) ") + radio->text().remove('&'), inRow);
    // Checked after check boxes and radio buttons, which are buttons too, so those still print
    // their state.
    if (qobject_cast<QAbstractButton*>(w)) return;  // buttons are not part of the copy
    if (auto* edit = qobject_cast<QLineEdit*>(w)) return piece(edit->text(), inRow);
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(w)) return piece(spin->text(), inRow);
    if (auto* combo = qobject_cast<QComboBox*>(w)) return piece(combo->currentText(), inRow);
    if (auto* edit = qobject_cast<QTextEdit*>(w)) return lines(edit->toPlainText());
    if (auto* edit = qobject_cast<QPlainTextEdit*>(w)) return lines(edit->toPlainText());
    // A group box flushes and prints its title, then falls through so its contents are read as a
    // section.
    if (auto* group = qobject_cast<QGroupBox*>(w)) {
      flush();
      if (!group->title().isEmpty()) text(Block::Kind::SubTitle, group->title());
    }
    // A widget without a layout that sits in a row adds nothing more; one with a layout is read as
    // its own section after a flush.
    if (inRow && !w->layout()) return;
    flush();
    contents(w);
  }

  void contents(QWidget* w) {
    if (QLayout* l = w->layout()) {
      layout(l);
    } else {
      // Children placed by hand: top to bottom, left to right.
      std::vector<QWidget*> kids;
      for (QObject* o : w->children())
        if (auto* k = qobject_cast<QWidget*>(o); k && !k->isWindow()) kids.push_back(k);
      // Stable, so widgets at the same position keep their child order.
      std::stable_sort(kids.begin(), kids.end(), [](QWidget* a, QWidget* b) {
        return a->y() != b->y() ? a->y() < b->y() : a->x() < b->x();
      });
      for (QWidget* k : kids) widget(k, false);
    }
    flush();
  }

  void layout(QLayout* l) {
    if (auto* grid = qobject_cast<QGridLayout*>(l)) {
      // A grid layout is read row by row, each row becoming one text line.
      for (int r = 0; r < grid->rowCount(); ++r) {
        for (int c = 0; c < grid->columnCount(); ++c) {
          QLayoutItem* it = grid->itemAtPosition(r, c);
          if (!it) continue;
          int row, column, rowSpan, columnSpan;
          grid->getItemPosition(grid->indexOf(it), &row, &column, &rowSpan, &columnSpan);
          // itemAtPosition reports a spanning item at every cell it covers; it is read only at its
          // top-left cell.
          if (row != r || column != c) continue;
          item(it, true);
        }
        flush();
      }
      return;
    }
    if (auto* form = qobject_cast<QFormLayout*>(l)) {
      // Label and field of a form row go on one line.
      for (int r = 0; r < form->rowCount(); ++r) {
        for (auto role : {QFormLayout::LabelRole, QFormLayout::FieldRole, QFormLayout::SpanningRole})
          if (QLayoutItem* i = form->itemAt(r, role)) item(i, true);
        flush();
      }
      return;
    }
    const auto* box = qobject_cast<QBoxLayout*>(l);
    // Only a horizontal box layout keeps its items on one line; a vertical or any other layout
    // puts each item on its own.
    const bool row = box && (box->direction() == QBoxLayout::LeftToRight ||
                             box->direction() == QBoxLayout::RightToLeft);
    for (int i = 0; i < l->count(); ++i) item(l->itemAt(i), row);
    flush();
  }

 private:
  // Outside a row an item is flushed before a nested layout and after itself, so it stands on its
  // own line.
  void item(QLayoutItem* i, bool inRow) {
    if (QWidget* w = i->widget()) {
      widget(w, inRow);
    } else if (QLayout* sub = i->layout()) {
      if (!inRow) flush();
      layout(sub);
    }
    if (!inRow) flush();
  }

  void labelText(QLabel* label, bool inRow) {
    // A status bar holds the passing hints of editing, not the material.
    if (label->objectName().startsWith("StatusBar")) return;
    const QString t = plain(label->text()).trimmed();
    if (t.isEmpty()) return;
    const QFont f = label->font();
    const QFont normal = QFont();
    // A label counts as a title when bold and either at least 18 pixels or at least 2 points over
    // the default font; with a 9-point default, a bold 11-point label qualifies. A size set in
    // points reports pixelSize -1 and one in pixels pointSizeF -1, hence the checks for > 0.
    const bool big = f.bold() && ((f.pixelSize() > 0 && f.pixelSize() >= 18) ||
                                  (f.pointSizeF() > 0 && f.pointSizeF() >= normal.pointSizeF() + 2));
    if (big) {
      flush();
      return text(Block::Kind::Title, t);
    }
    // A centred label standing alone becomes a subtitle; inside a row it stays an ordinary piece.
    if (!inRow && (label->alignment() & Qt::AlignHCenter)) {
      flush();
      return text(Block::Kind::SubTitle, t);
    }
    piece(t, inRow);
  }

  void piece(const QString& t, bool inRow) {
    // Blank pieces add nothing; a piece outside a row is flushed at once as its own line.
    if (!t.trimmed().isEmpty()) line_ << t.trimmed();
    if (!inRow) flush();
  }

  void lines(const QString& t) {
    flush();
    // Each line of a multi-line editor becomes its own Text block; blank lines are dropped.
    for (const QString& l : t.split('\n')) piece(l, false);
  }

  void flush() {
    if (line_.isEmpty()) return;
    text(Block::Kind::Text, line_.join(QStringLiteral("  ")));
    line_.clear();
  }

  void text(Block::Kind kind, const QString& t) {
    Block b;
    b.kind = kind;
    b.text = us(t);
    doc.blocks.push_back(std::move(b));
  }

  // The width function decides which columns print: a hidden column or one of width 0 or less is
  // left out of the table.
  static Columns columnsOf(const QTableView* view, const std::function<int(int)>& width) {
    Columns cols;
    const int n = view->model() ? view->model()->columnCount() : 0;
    for (int c = 0; c < n; ++c) {
      const int w = width(c);
      if (view->isColumnHidden(c) || w <= 0) continue;
      cols.shownIndex[c] = static_cast<int>(cols.logical.size());
      cols.logical.push_back(c);
      cols.widths.push_back(w);
    }
    return cols;
  }

  void editGrid(EditGrid* grid) {
    flush();
    const GridData& data = grid->grid();
    const GridDefinition& def = data.definition();
    QTableView* view = grid->view();
    // A column hidden in the definition is dropped; otherwise the view's width, or the
    // definition's width when the view reports none.
    const Columns cols = columnsOf(view, [&](int c) {
      const auto& col = def.columns.at(static_cast<size_t>(c));
      return col.hidden ? 0 : (view->columnWidth(c) > 0 ? view->columnWidth(c) : col.width);
    });
    Block b;
    b.kind = Block::Kind::Table;
    Table& t = b.table;
    t.widths = cols.widths;
    auto heading = [&](const std::string& text, int span, int rowSpan) {
      Cell c;
      c.text = text;
      c.columnSpan = span;
      c.rowSpan = rowSpan;
      c.shaded = true;
      c.align = Align::Centre;
      return c;
    };
    // The first heading group covering the column, or null.
    auto groupOf = [&](int column) -> const HeadingGroup* {
      for (const HeadingGroup& g : def.headingGroups)
        if (column >= g.column && column < g.column + g.span) return &g;
      return nullptr;
    };
    // Two heading rows only when the definition asks for two and has groups to put in the top row.
    const bool twoRows = def.headingRows == 2 && !def.headingGroups.empty();
    Row top, second;
    for (size_t i = 0; i < cols.logical.size(); ++i) {
      const int c = cols.logical[i];
      const std::string& own = def.columns[static_cast<size_t>(c)].heading;
      const HeadingGroup* g = groupOf(c);
      // The first shown column of a group has no shown group column before it: with a group at
      // column 3 spanning 3 and column 3 hidden, column 4 is first and carries the group text over
      // the shown part of the group.
      const bool firstOfGroup = g && cols.shownIn(g->column, c - g->column) == 0;
      if (!g) {
        // An ungrouped column's heading spans both heading rows, so the second row gets a
        // placeholder there.
        top.push_back(heading(own, 1, twoRows ? 2 : 1));
        if (twoRows) second.push_back(heading("", 0, 1));
      } else if (firstOfGroup) {
        top.push_back(heading(g->text, cols.shownIn(g->column, g->span), 1));
        if (twoRows) second.push_back(heading(own, 1, 1));
      } else {
        // Later columns of a group are placeholders in the top row under the group's spanning
        // cell.
        top.push_back(heading("", 0, 1));
        if (twoRows) second.push_back(heading(own, 1, 1));
      }
    }
    t.headings.push_back(std::move(top));
    if (twoRows) t.headings.push_back(std::move(second));
    // When every heading text is empty the table prints without headings.
    if (blank(t.headings)) t.headings.clear();  // a sheet without headings
    const QAbstractItemModel& model = *grid->model();
    const int rows = model.rowCount();
    std::vector<std::vector<bool>> covered(static_cast<size_t>(rows),
                                           std::vector<bool>(cols.logical.size(), false));
    t.rows.reserve(static_cast<size_t>(rows));
    for (int r = 0; r < rows; ++r) t.rows.push_back(viewRow(view, model, cols, r, &covered));
    // The footer is read from row 0 of the footer model with no view, so it carries no merged
    // cells.
    if (grid->footerView() && !grid->footerView()->isHidden())
      t.footer.push_back(viewRow(nullptr, *grid->footerModel(), cols, 0, nullptr));
    // Footer cells are shaded; empty_ gives the loop an empty range when there is no footer.
    for (Cell& c : t.footer.empty() ? empty_ : t.footer.front()) c.shaded = true;
    doc.blocks.push_back(std::move(b));
  }

  void tableView(QTableView* view) {
    flush();
    if (!view->model()) return;
    const QAbstractItemModel& model = *view->model();
    const Columns cols = columnsOf(view, [&](int c) { return view->columnWidth(c); });
    Block b;
    b.kind = Block::Kind::Table;
    Table& t = b.table;
    t.widths = cols.widths;
    // The horizontal header, when visible, becomes the first heading row.
    if (!view->horizontalHeader()->isHidden()) {
      Row h;
      for (int c : cols.logical) {
        Cell cell;
        cell.text = us(model.headerData(c, Qt::Horizontal).toString());
        cell.shaded = true;
        cell.align = Align::Centre;
        h.push_back(cell);
      }
      t.headings.push_back(std::move(h));
    }
    // A GridModel tells which rows are fixed headings or footers and which cells are fixed, which
    // are shaded; any other model gives body rows only.
    const auto* grid = qobject_cast<const GridModel*>(&model);
    const int rows = model.rowCount();
    std::vector<std::vector<bool>> covered(static_cast<size_t>(rows),
                                           std::vector<bool>(cols.logical.size(), false));
    for (int r = 0; r < rows; ++r) {
      Row row = viewRow(view, model, cols, r, &covered);
      const bool heading = grid && r < grid->firstBodyRow();
      // Rows past the last body row are footers only when they also lie at or below the first body
      // row.
      const bool footer = grid && r > grid->lastBodyRow() && r >= grid->firstBodyRow();
      for (size_t i = 0; i < row.size(); ++i)
        if (grid && grid->isFixed(r, cols.logical[i])) row[i].shaded = true;
      if (heading) {
        t.headings.push_back(std::move(row));
      } else if (footer) {
        // A footer row whose cells are all empty is dropped.
        bool blank = true;
        for (const Cell& c : row) blank = blank && c.text.empty();
        if (!blank) t.footer.push_back(std::move(row));
      } else {
        t.rows.push_back(std::move(row));
      }
    }
    doc.blocks.push_back(std::move(b));
  }

  static bool blank(const std::vector<Row>& rows) {
    for (const Row& r : rows)
      for (const Cell& c : r)
        if (!c.text.empty()) return false;
    return true;
  }

  QStringList line_;
  Row empty_;
};

// ---- Painting ------------------------------------------------------------------

// The CJK font the setup installs, embedded in every PDF; any font the
// machine has for Simplified Chinese otherwise.
QString cjkFamily() {
  // Resolved once per process: the two installed font files are registered first; failing both,
  // the first Simplified Chinese family; an empty name when there is none.
  static const QString family = [] {
    for (const char* file : {"/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",
                             "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc"}) {
      const int id = QFontDatabase::addApplicationFont(file);
      if (id >= 0 && !QFontDatabase::applicationFontFamilies(id).isEmpty())
        return QFontDatabase::applicationFontFamilies(id).front();
    }
    const QStringList chinese = QFontDatabase::families(QFontDatabase::SimplifiedChinese);
    return chinese.isEmpty() ? QString() : chinese.front();
  }();
  return family;
}

// Widths of texts in one font, each piece remembered: a long list repeats its
// names, rates and headings.
class Measure {
 public:
  Measure(const QFont& font, const QPaintDevice* device) : fm_(font, device) {}
  double operator()(const std::string& text) {
    // Each text is measured once; later calls hit the map.
    if (auto it = known_.find(text); it != known_.end()) return it->second;
    const double w = fm_.horizontalAdvance(qs(text));
    // The map stops growing at 20000 entries, after which new texts are measured on every call.
    if (known_.size() < 20000) known_.emplace(text, w);
    return w;
  }
  const QFontMetricsF& metrics() const { return fm_; }

 private:
  QFontMetricsF fm_;
  std::unordered_map<std::string, double> known_;
};

// The fonts of a copy at one scale (device units per unit of the 12-unit
// body text) and their measures.
struct CopyFonts {
  // Cell padding is 3 units of body text at this scale.
  CopyFonts(double scale, const QPaintDevice* device) : scale(scale), pad(3 * scale) {
    const QString family = cjkFamily();
    auto font = [&](double units, bool bold) {
      QFont f(family);
      // Pixel size is never below 1, however small the scale.
      f.setPixelSize(std::max(1, static_cast<int>(units * scale)));
      f.setBold(bold);
      return f;
    };
    body = font(12, false);
    bold = font(12, true);
    title = font(20, true);
    sub = font(14, false);
    small = font(10, false);
    bodyWidth = std::make_unique<Measure>(body, device);
    boldWidth = std::make_unique<Measure>(bold, device);
  }
  // Shaded heading and footer cells are measured in bold because they are painted bold.
  Measure& measureOf(const Cell& c) const { return c.bold || c.shaded ? *boldWidth : *bodyWidth; }

  // What each column of a table needs: its widest unbreakable piece and its
  // widest text on one line. `rowDone` is told of each row; false stops.
  std::optional<std::vector<print::ColumnNeed>> needsOf(const Table& t,
                                                        const std::function<bool()>& rowDone) const {
    // An empty column keeps room for a character.
    const double blank = (*bodyWidth)("中") + 2 * pad;
    std::vector<print::ColumnNeed> cols(t.widths.size(), print::ColumnNeed{blank, blank});
    std::vector<print::SpanNeed> spans;
    auto scan = [&](const std::vector<Row>& rows, bool counted) {
      for (const Row& row : rows) {
        for (size_t i = 0; i < row.size() && i < cols.size(); ++i) {
          const Cell& c = row[i];
          // Placeholders and empty cells put no demand on a column.
          if (c.columnSpan == 0 || c.text.empty()) continue;
          Measure& m = measureOf(c);
          double least = 0, natural = 0;
          size_t start = 0;
          // For each line of the text, natural is the widest whole line and least the widest piece
          // that cannot break, or the whole line when it is one piece.
          while (true) {
            const size_t nl = c.text.find('\n', start);
            const std::string line = c.text.substr(start, nl == std::string::npos ? nl : nl - start);
            const double whole = m(line);
            natural = std::max(natural, whole);
            const std::vector<print::Piece> pieces = print::textPieces(line);
            if (pieces.size() <= 1) least = std::max(least, whole);
            else
              for (const print::Piece& p : pieces) least = std::max(least, m(p.text));
            if (nl == std::string::npos) break;
            start = nl + 1;
          }
          // The padding, and a unit of slack: a cell's inner width is
          // computed from its place on the page and may come out a hair less.
          least += 2 * pad + 1;
          natural += 2 * pad + 1;
          // Cells spanning columns are collected so spreadSpans can share their need over the
          // columns they cover.
          if (c.columnSpan > 1) {
            spans.push_back({i, static_cast<size_t>(c.columnSpan), least, natural});
          } else {
            cols[i].least = std::max(cols[i].least, least);
            cols[i].natural = std::max(cols[i].natural, natural);
          }
        }
        // Only body rows are reported to rowDone; a false result ends the scan and gives nullopt.
        if (counted && !rowDone()) return false;
      }
      return true;
    };
    if (!scan(t.headings, false) || !scan(t.rows, true) || !scan(t.footer, false)) return std::nullopt;
    return print::spreadSpans(std::move(cols), spans);
  }

  double scale, pad;
  QFont body, bold, title, sub, small;
  std::unique_ptr<Measure> bodyWidth, boldWidth;
};

// The printable width of a portrait A4 page in units of the body text: the
// type of every copy is this size unless a table's codes need more room.
constexpr double kPortraitUnits = 712;
// The 712 body units span 180 millimetres. On a 300-dpi page that is about 2126 device units, a
// scale near 2.99, so the 12-unit body type is about 36 pixels.
constexpr double kPortraitMillimetres = 180;  // A4 less the margins
// Smaller than this the type is not shrunk; a piece that still does not fit is cut.
constexpr double kSmallestType = 0.6;

Qt::Alignment qtAlign(Align a) {
  switch (a) {
    case Align::Centre: return Qt::AlignHCenter;
    case Align::Right: return Qt::AlignRight;
    default: return Qt::AlignLeft;
  }
}

class CopyPainter {
 public:
  CopyPainter(const print::Document& doc, QPagedPaintDevice& device)
      : doc_(doc), device_(device), width_(device.width()) {
    // Units follow the page's own width, so landscape gets more units at the same scale; widthMM
    // is held at 1 or more so the division is defined.
    const double units = std::max(1, device.widthMM()) * kPortraitUnits / kPortraitMillimetres;
    fullScale_ = width_ / units;
    setScale(fullScale_);
  }

  int bodyHeight() const { return static_cast<int>(bodyHeight_); }
  int gap() const { return static_cast<int>(6 * fonts_->scale); }

  // Column widths and the heights of every block; false when stopped.
  // `rowsDone` hears of twice the rows: once measuring widths, once heights.
  bool measure(std::vector<print::BlockHeights>& out, const std::function<bool(int)>& rowsDone) {
    int counted = 0;
    // Progress is reported on every 250th row only; other rows simply go on.
    auto counter = [&] { return ++counted % 250 != 0 || rowsDone(counted); };
    // Widths from what the columns hold; the type shrinks when a table's
    // unbreakable texts are wider than the page.
    std::map<const Table*, std::vector<print::ColumnNeed>> needs;
    double widest = 0;
    for (const Block& b : doc_.blocks) {
      if (b.kind != Block::Kind::Table) continue;
      auto n = fonts_->needsOf(b.table, counter);
      if (!n) return false;
      widest = std::max(widest, print::leastWidth(*n));
      needs[&b.table] = std::move(*n);
    }
    // The type shrinks by the page-to-widest ratio with 2 % to spare, but not below 60 % of full
    // size: widest 3000 on a 2126 page at scale 2.99 gives about 2.08, above the floor of about
    // 1.79.
    if (widest > width_) {
      setScale(std::max(fullScale_ * kSmallestType, fonts_->scale * width_ / widest * 0.98));
      // Needs are remeasured at the new scale without progress reports, so the call cannot stop
      // and the dereference always has a value.
      for (auto& [table, n] : needs) n = *fonts_->needsOf(*table, [] { return true; });
    }
    for (const auto& [table, n] : needs)
      widths_[table] = print::columnWidths(n, width_, sum(table->widths) * fonts_->scale);

    for (const Block& b : doc_.blocks) {
      print::BlockHeights h;
      if (b.kind != Block::Kind::Table) {
        // One unit added to each text block's height as slack.
        h.own = static_cast<int>(textHeight(fontOf(b.kind), b.text, width_)) + 1;
      } else {
        const Table& t = b.table;
        for (double v : heightsOf(t, t.headings)) h.headings += static_cast<int>(v);
        for (double v : heightsOf(t, t.footer)) h.footer += static_cast<int>(v);
        h.rows.reserve(t.rows.size());
        // This loop reports rows the second time, measuring heights.
        for (const Row& r : t.rows) {
          h.rows.push_back(static_cast<int>(rowHeight(t, r)));
          if (!counter()) return false;
        }
        std::vector<double> rows(h.rows.begin(), h.rows.end());
        // A cell merged over rows may lengthen the last row it covers.
        fitMerged(t, t.rows, rows);
        for (size_t i = 0; i < rows.size(); ++i) h.rows[i] = static_cast<int>(rows[i]);
      }
      out.push_back(std::move(h));
    }
    return true;
  }

  void paintPage(QPainter& p, const print::Page& page, const std::vector<print::BlockHeights>& heights,
                 const std::string& footer) {
    // Each slice is a text block or a run of one table's rows starting at s.top, with the table's
    // headings and footer repeated when the slice says so.
    for (const print::Slice& s : page) {
      const Block& b = doc_.blocks[static_cast<size_t>(s.block)];
      if (b.kind != Block::Kind::Table) {
        const QFont& f = fontOf(b.kind);
        p.setFont(f);
        p.setPen(Qt::black);
        const Qt::Alignment a = b.kind == Block::Kind::Text ? Qt::AlignLeft : Qt::AlignHCenter;
        // Titles and subtitles are centred and plain text is left aligned, each broken into lines
        // to the page width.
        p.drawText(QRectF(0, s.top, width_, s.height), a | Qt::AlignTop, laidOut(f, b.text, width_));
        continue;
      }
      const Table& t = b.table;
      const print::BlockHeights& h = heights[static_cast<size_t>(s.block)];
      double y = s.top;
      const double left = tableLeft(t);
      if (s.headings) {
        const std::vector<double> hs = heightsOf(t, t.headings);
        y = paintRows(p, t, t.headings, 0, static_cast<int>(t.headings.size()), hs, left, y);
      }
      std::vector<double> rs;
      // Body row heights come from measure, the same ones paginate used.
      for (int r = s.firstRow; r < s.endRow; ++r) rs.push_back(h.rows[static_cast<size_t>(r)]);
      y = paintRows(p, t, t.rows, s.firstRow, s.endRow, rs, left, y);
      if (s.footer) {
        const std::vector<double> fs = heightsOf(t, t.footer);
        paintRows(p, t, t.footer, 0, static_cast<int>(t.footer.size()), fs, left, y);
      }
    }
    p.setFont(fonts_->small);
    p.setPen(Qt::black);
    // The footer rule sits a quarter of the footer height below the body; its text fills the
    // remaining three quarters.
    const double top = bodyHeight_ + footerHeight_ * 0.25;
    p.drawLine(QPointF(0, top), QPointF(width_, top));
    p.drawText(QRectF(0, top, width_, footerHeight_ * 0.75), Qt::AlignLeft | Qt::AlignVCenter,
               qs(footer));
  }

 private:
  void setScale(double scale) {
    // Fonts, measures and body height all follow the scale, so every earlier width is void after a
    // call; measure computes widths_ only after the last one.
    fonts_ = std::make_unique<CopyFonts>(scale, &device_);
    titleWidth_ = std::make_unique<Measure>(fonts_->title, &device_);
    subWidth_ = std::make_unique<Measure>(fonts_->sub, &device_);
    footerHeight_ = QFontMetricsF(fonts_->small, &device_).height() * 2.2;
    bodyHeight_ = device_.height() - footerHeight_;
  }

  static double sum(const std::vector<int>& v) { return std::accumulate(v.begin(), v.end(), 0.0); }

  const QFont& fontOf(Block::Kind k) const {
    return k == Block::Kind::Title ? fonts_->title : k == Block::Kind::SubTitle ? fonts_->sub : fonts_->body;
  }
  Measure& measureOf(const QFont& f) const {
    // Fonts are told apart by address, so only the members of fonts_ map to their own measures;
    // any other font is measured as body text.
    if (&f == &fonts_->title) return *titleWidth_;
    if (&f == &fonts_->sub) return *subWidth_;
    return &f == &fonts_->bold ? *fonts_->boldWidth : *fonts_->bodyWidth;
  }
  const QFont& cellFont(const Cell& c) const { return c.bold || c.shaded ? fonts_->bold : fonts_->body; }

  double colWidth(const Table& t, size_t first, int span) const {
    const std::vector<double>& w = widths_.at(&t);
    double sum = 0;
    // Widths of the spanned columns, clipped to the table's columns.
    for (size_t k = first; k < first + static_cast<size_t>(span) && k < w.size(); ++k) sum += w[k];
    return sum;
  }
  double tableLeft(const Table& t) const {
    // The table is centred on the page; one wider than the page starts at 0.
    return std::max(0.0, (width_ - colWidth(t, 0, static_cast<int>(t.widths.size()))) / 2);
  }

  // The text in the lines it is printed in, broken only where a line may break.
  QString laidOut(const QFont& f, const std::string& text, double width) const {
    Measure& m = measureOf(f);
    const std::vector<std::string> lines = print::breakLines(text, width, std::ref(m));
    QStringList out;
    for (const std::string& l : lines) out << qs(l);
    return out.join('\n');
  }

  double textHeight(const QFont& f, const std::string& text, double width) const {
    const QFontMetricsF& fm = measureOf(f).metrics();
    const QString lines = laidOut(f, text, width);
    // A single line takes the font's height; several lines take the height of their bounding box
    // at the given width.
    if (!lines.contains('\n')) return fm.height();
    return fm.boundingRect(QRectF(0, 0, width, 1e9), Qt::AlignLeft | Qt::AlignTop, lines).height();
  }

  double rowHeight(const Table& t, const Row& r) const {
    // A row is at least one line of body text high.
    double h = fonts_->bodyWidth->metrics().height();
    for (size_t i = 0; i < r.size(); ++i) {
      const Cell& c = r[i];
      // Cells spanning rows are left to fitMerged, which grows the last row they cover.
      if (c.columnSpan == 0 || c.rowSpan > 1 || c.text.empty()) continue;
      h = std::max(h, textHeight(cellFont(c), c.text, colWidth(t, i, c.columnSpan) - 2 * fonts_->pad));
    }
    return std::ceil(h + 2 * fonts_->pad);
  }

  // Rows' heights, the last row under a merged cell grown until its text fits.
  std::vector<double> heightsOf(const Table& t, const std::vector<Row>& rows) const {
    std::vector<double> hs;
    for (const Row& r : rows) hs.push_back(rowHeight(t, r));
    fitMerged(t, rows, hs);
    return hs;
  }
  void fitMerged(const Table& t, const std::vector<Row>& rows, std::vector<double>& hs) const {
    const double pad = fonts_->pad;
    for (size_t r = 0; r < rows.size(); ++r)
      for (size_t i = 0; i < rows[r].size(); ++i) {
        const Cell& c = rows[r][i];
        if (c.rowSpan <= 1 || c.columnSpan == 0 || c.text.empty()) continue;
        // The last row under the merged cell, clipped to the rows given: rows of 40 and 40 under a
        // cell needing 100 grow the second to 60.
        const size_t last = std::min(hs.size(), r + static_cast<size_t>(c.rowSpan)) - 1;
        double have = 0;
        for (size_t k = r; k <= last; ++k) have += hs[k];
        const double need =
            std::ceil(textHeight(cellFont(c), c.text, colWidth(t, i, c.columnSpan) - 2 * pad) + 2 * pad);
        if (need > have) hs[last] += need - have;
      }
  }

  double paintRows(QPainter& p, const Table& t, const std::vector<Row>& rows, int first, int end,
                   const std::vector<double>& hs, double left, double y) const {
    std::vector<double> tops;
    double yy = y;
    for (double h : hs) {
      // Tops are indexed from 0 for row first, matching hs.
      tops.push_back(yy);
      yy += h;
    }
    const std::vector<double>& widths = widths_.at(&t);
    const double pad = fonts_->pad;
    QPen pen(Qt::black);
    // The line pen is never thinner than one device unit.
    pen.setWidthF(std::max(1.0, 0.6 * fonts_->scale));
    for (int r = first; r < end; ++r) {
      const Row& row = rows[static_cast<size_t>(r)];
      const size_t k = static_cast<size_t>(r - first);
      double x = left;
      for (size_t i = 0; i < row.size() && i < widths.size(); ++i) {
        const Cell& c = row[i];
        const double w0 = widths[i];
        // A placeholder paints nothing and advances x by its own column's width.
        if (c.columnSpan == 0) {  // covered by a merged cell
          x += w0;
          continue;
        }
        const double w = colWidth(t, i, c.columnSpan);
        double h = 0;
        // The height adds the spanned rows found in this slice, so a merged cell crossing a page
        // end is cut at the rows present.
        for (int s = 0; s < c.rowSpan && k + static_cast<size_t>(s) < hs.size(); ++s)
          h += hs[k + static_cast<size_t>(s)];
        const QRectF box(x, tops[k], w, h);
        if (c.shaded) p.fillRect(box, QColor(236, 236, 236));
        p.setPen(pen);
        p.drawRect(box);
        if (!c.text.empty()) {
          const QFont& f = cellFont(c);
          p.setFont(f);
          const QRectF inner = box.adjusted(pad, pad, -pad, -pad);
          p.drawText(inner, qtAlign(c.align) | Qt::AlignVCenter, laidOut(f, c.text, inner.width()));
        }
        // x moves by the cell's own column only; the placeholders to its right advance it over the
        // rest of the span.
        x += w0;
      }
    }
    return yy;
  }

  const print::Document& doc_;
  QPagedPaintDevice& device_;
  double width_ = 0, fullScale_ = 1, footerHeight_ = 0, bodyHeight_ = 0;
  std::unique_ptr<CopyFonts> fonts_;
  std::unique_ptr<Measure> titleWidth_, subWidth_;
  std::map<const Table*, std::vector<double>> widths_;
};

}  // namespace

bool landscapeCopy(const print::Document& doc) {
  // A form drawn wider than 1000 on screen always prints landscape.
  if (doc.width() > 1000) return true;  // drawn wide on screen
  // A table whose codes and amounts do not fit a portrait page at full size.
  constexpr double kScale = 4;  // measured in large type for precision
  // A 1×1 image is only the device the fonts are measured against.
  QImage canvas(1, 1, QImage::Format_RGB32);
  CopyFonts fonts(kScale, &canvas);
  for (const Block& b : doc.blocks)
    if (b.kind == Block::Kind::Table)
      if (auto n = fonts.needsOf(b.table, [] { return true; });
          n && print::leastWidth(*n) / kScale > kPortraitUnits)
        return true;
  return false;
}

print::Document readFormCopy(QWidget* form) {
  FormReader reader;
  // The whole form is read from the top as contents, not as a widget, so the form itself being
  // hidden does not empty the copy.
  reader.contents(form);
  // The window's caption heads the copy unless the form shows its own title.
  bool titled = false;
  for (const Block& b : reader.doc.blocks) titled = titled || b.kind == Block::Kind::Title;
  if (!titled && !form->windowTitle().isEmpty()) {
    Block b;
    b.kind = Block::Kind::Title;
    b.text = us(form->windowTitle());
    reader.doc.blocks.insert(reader.doc.blocks.begin(), std::move(b));
  }
  return std::move(reader.doc);
}

PrintOutcome paintCopy(const print::Document& source, const print::CopyFacts& facts,
                       QPagedPaintDevice& device, const PrintSteps& steps) {
  // A copy, so the receipt text is added without touching the caller's document.
  print::Document doc = source;
  if (facts.receipt) {
    Block b;
    b.kind = Block::Kind::Text;
    b.text = receiptText(*facts.receipt);
    doc.blocks.push_back(std::move(b));
  }
  size_t rows = 0;
  // Non-table blocks hold empty tables and add no rows.
  for (const Block& b : doc.blocks) rows += b.table.rows.size();
  // Progress in thousandths: laying out the rows is the first fifth of the
  // work, painting the pages the rest (measured on a 10,000-person list).
  constexpr int kTotal = 1000, kLayout = 200;
  // Rows are doubled because measure reports each row twice; at least 1 so the division is
  // defined. With 500 rows the report at 250 shows 200 × 250 / 1000 = 50 thousandths.
  const long long rowCount = std::max<long long>(2 * static_cast<long long>(rows), 1);
  QPainter painter;
  if (!painter.begin(&device)) throw Error("无法开始打印：打印机或文件不可用。");
  // A stopped print job is aborted while it is still open, so the printer
  // receives nothing; a PDF's caller discards the file.
  auto stop = [&] {
    if (auto* printer = dynamic_cast<QPrinter*>(&device)) printer->abort();
    // The painter is ended before the empty outcome is returned.
    if (painter.isActive()) painter.end();
    return PrintOutcome{};
  };
  CopyPainter copy(doc, device);
  std::vector<print::BlockHeights> heights;
  if (!copy.measure(heights, [&](int done) {
        return steps(static_cast<int>(kLayout * done / rowCount), kTotal, QStringLiteral("正在排版…"));
      }))
    return stop();
  const std::vector<print::Page> pages = print::paginate(doc, heights, copy.bodyHeight(), copy.gap());
  const int pageCount = static_cast<int>(pages.size());
  for (int i = 0; i < pageCount; ++i) {
    // Each page reports before it is painted, the first at 200 thousandths; a cancel here stops
    // the job between pages.
    if (!steps(kLayout + (kTotal - kLayout) * i / pageCount, kTotal,
               QStringLiteral("正在打印第 %1 页，共 %2 页…").arg(i + 1).arg(pageCount)))
      return stop();
    // A new page is started between pages, never before the first.
    if (i > 0) device.newPage();
    copy.paintPage(painter, pages[static_cast<size_t>(i)], heights,
                   print::footerLine(facts, i + 1, pageCount));
  }
  painter.end();
  steps(kTotal, kTotal, QStringLiteral("共 %1 页").arg(pageCount));
  return {true, pageCount};
}

PrintOutcome writeCopyPdf(const print::Document& doc, const print::CopyFacts& facts,
                          const std::string& path, const PrintSteps& steps) {
  // QSaveFile writes aside and puts the file at path only on commit; cancelWriting drops what was
  // written.
  QSaveFile file(qs(path));
  if (!file.open(QIODevice::WriteOnly)) throw Error("无法写入文件" + path + "：" + us(file.errorString()));
  PrintOutcome outcome;
  {
    QPdfWriter writer(&file);
    writer.setResolution(300);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageOrientation(landscapeCopy(doc) ? QPageLayout::Landscape : QPageLayout::Portrait);
    writer.setPageMargins(QMarginsF(15, 12, 15, 12), QPageLayout::Millimeter);
    // The PDF title is the first block's text, which readFormCopy makes a title whenever the form
    // or window has one.
    writer.setTitle(doc.blocks.empty() ? QString() : qs(doc.blocks.front().text));
    writer.setCreator(QStringLiteral("Quillmere"));
    outcome = paintCopy(doc, facts, writer, steps);
  }
  if (!outcome.done) {
    file.cancelWriting();
    return outcome;
  }
  if (!file.commit()) throw Error("无法写入文件" + path + "：" + us(file.errorString()));
  return outcome;
}

print::CopyFacts formCopyFacts(StoredForm& form, const std::string& typeCode,
                               const FormContext& context) {
  return print::copyFacts(context.session.UserID, typeCode, form.materialId(), form.fileName(),
                          context.clock.today());
}

namespace {

// The progress the operator watches: after a moment a dialog with the step,
// a bar and "取消".
class ProgressSteps {
 public:
  explicit ProgressSteps(QWidget* parent) : parent_(parent) {}
  // The dialog is deleted with this object, when the job that owned it ends.
  ~ProgressSteps() { delete dialog_; }
  bool operator()(int done, int total, const QString& text) {
    if (!dialog_) {
      dialog_ = new QProgressDialog(text, QStringLiteral("取消"), 0, std::max(total, 1), parent_);
      dialog_->setObjectName("PrintProgress");
      dialog_->setWindowTitle(QStringLiteral("打印"));
      dialog_->setWindowModality(Qt::WindowModal);
      // The dialog appears only after the delay, so a short job never shows it.
      dialog_->setMinimumDuration(kProgressDialogDelayMs);
      dialog_->setAutoClose(false);
      dialog_->setAutoReset(false);
      dialog_->setMinimumWidth(360);  // room for "正在打印第 n 页，共 m 页…"
    }
    dialog_->setMaximum(std::max(total, 1));
    dialog_->setLabelText(text);
    dialog_->setValue(std::min(done, std::max(total, 1)));
    // Painting runs synchronously, so events are processed here to repaint the dialog and let "取消"
    // register.
    QCoreApplication::processEvents();
    return !dialog_->wasCanceled();
  }

 private:
  // Guarded, so a parent that disappears mid-job becomes null rather than dangling.
  QPointer<QWidget> parent_;
  QProgressDialog* dialog_ = nullptr;
};

void setPageFor(QPrinter& printer, const print::Document& doc) {
  // Print and preview use the same paper, orientation and margins as the PDF.
  printer.setPageSize(QPageSize(QPageSize::A4));
  printer.setPageOrientation(landscapeCopy(doc) ? QPageLayout::Landscape : QPageLayout::Portrait);
  printer.setPageMargins(QMarginsF(15, 12, 15, 12), QPageLayout::Millimeter);
}

PrintOutcome printDocument(const print::Document& doc, const print::CopyFacts& facts,
                           QWidget* parent) {
  QPrinter printer(QPrinter::HighResolution);
  setPageFor(printer, doc);
  QPrintDialog dialog(&printer, parent);
  dialog.setWindowTitle(QStringLiteral("打印"));
  // A dismissed printer dialog gives the empty outcome, with nothing painted.
  if (dialog.exec() != QDialog::Accepted) return {};
  ProgressSteps progress(parent);
  return paintCopy(doc, facts, printer, std::ref(progress));
}

void previewDocument(const print::Document& doc, const print::CopyFacts& facts, QWidget* parent) {
  QPrinter printer(QPrinter::HighResolution);
  setPageFor(printer, doc);
  QPrintPreviewDialog preview(&printer, parent);
  preview.setWindowTitle(QStringLiteral("打印预览"));
  // The preview can ask for a repaint more than once; each paint gets its own progress dialog and
  // its outcome is not kept.
  QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview, [&](QPrinter* p) {
    ProgressSteps progress(&preview);
    paintCopy(doc, facts, *p, std::ref(progress));
  });
  preview.exec();
}

PrintOutcome pdfDocument(const print::Document& doc, const print::CopyFacts& facts,
                         const FormContext& context, std::string path, QWidget* parent) {
  if (path.empty()) {
    // A cancelled file chooser gives the empty outcome; a name whose suffix is not pdf in any case
    // gets ".pdf" added, so "report" becomes "report.pdf" and "a.PDF" stays as it is.
    auto chosen = context.op.chooseFile(true, "PDF 文件 (*.pdf)", "另存为PDF");
    if (!chosen) return {};
    path = *chosen;
    if (QFileInfo(qs(path)).suffix().compare("pdf", Qt::CaseInsensitive) != 0) path += ".pdf";
  }
  ProgressSteps progress(parent);
  PrintOutcome outcome = writeCopyPdf(doc, facts, path, std::ref(progress));
  // The success message is shown only when every page was written and committed.
  if (outcome.done)
    context.op.messageBox("已另存为PDF文件，共" + std::to_string(outcome.pages) + "页：" + path,
                          kCaptionSuccess, kIconInformation);
  return outcome;
}

// A stored material's form in view mode, not shown; closed by the caller.
StoredForm* openInViewMode(const std::string& typeCode, const std::string& fileName,
                           const FormContext& context, QWidget* parent) {
  // Each check throws a message; a null return only follows a failed createStoredFormOrSay.
  const MaterialTypeInfo* type = findMaterialType(typeCode);
  if (!type) throw Error("未知的资料类型：" + typeCode);
  if (!isSafePathComponent(fileName)) throw Error("材料文件名“" + fileName + "”不在用户文件夹内。");
  auto content = readMaterial(fileName, context.session.UserID, type->dataClass, typeCode);
  if (!content) throw Error("该资料暂不能打印：" + typeCode);
  StoredForm* form = createStoredFormOrSay(typeCode, context, parent);
  if (!form) return nullptr;
  form->setFileName(fileName);
  form->initContent(*content);
  form->setViewMode();
  // The form is polished and laid out without being shown, so widgets placed by hand have
  // positions to be ordered by.
  form->dialog()->setAttribute(Qt::WA_DontShowOnScreen);
  form->dialog()->ensurePolished();
  if (QLayout* l = form->dialog()->layout()) l->activate();
  return form;
}

template <class Run>
PrintOutcome withStoredForm(const std::string& typeCode, const std::string& fileName,
                            const FormContext& context, QWidget* parent, Run run) {
  PrintOutcome outcome;
  guarded(context.op, [&] {
    StoredForm* form = openInViewMode(typeCode, fileName, context, parent);
    if (!form) return;
    QPointer<QDialog> dialog = form->dialog();
    struct Closer {
      QPointer<QDialog>& d;
      // On leaving, even by a throw, delete-on-close is cleared and the dialog deleted at once;
      // the QPointer skips this when it is already gone.
      ~Closer() {
        if (d) {
          d->setAttribute(Qt::WA_DeleteOnClose, false);
          delete d.data();
        }
      }
    } closer{dialog};
    const print::Document doc = readFormCopy(dialog);
    // The copy is read and its facts taken while the form is still alive, before Closer deletes
    // it.
    outcome = run(doc, formCopyFacts(*form, typeCode, context));
  });
  return outcome;
}

// Puts the print button beside the form's cancel or return button when that
// sits in a row of buttons, else in the window's free top-left corner.
class PrintButtonPlacer : public QObject {
 public:
  // Parented to the dialog, so the placer is destroyed with it; the button stays hidden until
  // placed.
  PrintButtonPlacer(QDialog* dialog, QPushButton* button)
      : QObject(dialog), dialog_(dialog), button_(button) {
    button->hide();
    dialog->installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    // Placed on the first show only, once the form's own buttons exist.
    if (watched == dialog_ && event->type() == QEvent::Show && !placed_) {
      placed_ = true;
      place();
    }
    // The event always goes on to the dialog.
    return false;
  }

 private:
  void place() {
    QPushButton* cancel = nullptr;
    for (QPushButton* b : dialog_->findChildren<QPushButton*>())
      if (b != button_ && !b->isHidden() && (b->text() == "取消" || b->text() == "返回")) cancel = b;
    for (QBoxLayout* row : dialog_->findChildren<QBoxLayout*>()) {
      const int at = cancel ? row->indexOf(cancel) : -1;
      // In the first box layout that holds the cancel button, the print button goes just before
      // it.
      if (at >= 0) {
        row->insertWidget(at, button_);
        button_->show();
        return;
      }
    }
    // Buttons placed by hand: to the left of the leftmost one on the cancel button's line.
    button_->setFixedSize(60, 24);
    int left = 8 + 64;
    if (cancel) {
      left = cancel->x();
      for (QPushButton* b : dialog_->findChildren<QPushButton*>())
        if (b != button_ && !b->isHidden() && b->y() == cancel->y()) left = std::min(left, b->x());
    }
    button_->move(std::max(8, left - 64), cancel ? cancel->y() : 6);
    button_->show();
    button_->raise();
  }

  QDialog* dialog_;
  QPushButton* button_;
  bool placed_ = false;
};

}  // namespace

void addPrintAction(StoredForm& form, const std::string& typeCode, const FormContext& context) {
  QDialog* dialog = form.dialog();
  auto* button = new QPushButton(QStringLiteral("打印"), dialog);
  button->setObjectName("PrintButton");
  button->setAutoDefault(false);
  auto* menu = new QMenu(button);
  menu->setObjectName("PrintMenu");
  StoredForm* stored = &form;
  // The context is copied and the form held by pointer, since the menu's lambdas outlive this
  // call.
  const FormContext ctx = context;
  auto copy = [dialog, stored, typeCode, ctx] {
    // The copy is read at click time, so it shows what is on screen at that moment.
    return std::make_pair(readFormCopy(dialog), formCopyFacts(*stored, typeCode, ctx));
  };
  QAction* printAction = menu->addAction(QStringLiteral("打印…"), dialog, [=] {
    guarded(ctx.op, [&] {
      auto [doc, facts] = copy();
      printDocument(doc, facts, dialog);
    });
  });
  printAction->setObjectName("PrintAction");
  // The shortcut is also added to the dialog, so the print shortcut works without opening the
  // menu.
  printAction->setShortcut(QKeySequence::Print);
  menu->addAction(QStringLiteral("打印预览…"), dialog, [=] {
    guarded(ctx.op, [&] {
      auto [doc, facts] = copy();
      previewDocument(doc, facts, dialog);
    });
  })->setObjectName("PreviewAction");
  menu->addAction(QStringLiteral("另存为PDF…"), dialog, [=] {
    guarded(ctx.op, [&] {
      auto [doc, facts] = copy();
      // An empty path makes pdfDocument ask for one.
      pdfDocument(doc, facts, ctx, {}, dialog);
    });
  })->setObjectName("PdfAction");
  button->setMenu(menu);
  dialog->addAction(printAction);
  // Placed when the window first shows, when the form's own buttons exist.
  new PrintButtonPlacer(dialog, button);
}

PrintOutcome printStoredMaterial(const std::string& typeCode, const std::string& fileName,
                                 const FormContext& context, QWidget* parent) {
  return withStoredForm(typeCode, fileName, context, parent,
                        [&](const print::Document& doc, const print::CopyFacts& facts) {
                          // The stored form is opened hidden, copied, printed and deleted, all
                          // inside guarded.
                          return printDocument(doc, facts, parent);
                        });
}

PrintOutcome savePdf(const std::string& typeCode, const std::string& fileName,
                     const FormContext& context, const std::string& pdfPath, QWidget* parent) {
  return withStoredForm(typeCode, fileName, context, parent,
                        [&](const print::Document& doc, const print::CopyFacts& facts) {
                          // An empty pdfPath makes pdfDocument ask the operator for a file.
                          return pdfDocument(doc, facts, context, pdfPath, parent);
                        });
}

}  // namespace quill
