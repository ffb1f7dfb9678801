#pragma once
// Column widths from content. A layout gives each column a width; where a
// column's content needs more, it grows, and the room is taken from the
// columns whose content needs less than they were given, so the grid keeps
// its width while it can. Only when the others have no room left does the
// grid grow (and scroll). A merged cell's text needs the sum of its columns.
#include <QString>
#include <vector>

class QAbstractItemModel;
class QFontMetrics;
class QModelIndex;
class QStyleOptionViewItem;
class QTableView;

namespace quill {

// Cells merged over `count` columns from `column`, whose widest text needs `need`.
struct FitSpan {
  int column = 0;
  int count = 1;
  int need = 0;
};

// The widths that give every column its need (and every merged run its
// span's need), taking the room from columns with more than they need in
// proportion to what they can spare. A given width of 0 (a hidden column)
// stays 0. Pure arithmetic, so the rule is tested on its own.
std::vector<int> fitWidths(const std::vector<int>& given, const std::vector<int>& need,
                           const std::vector<FitSpan>& spans = {});

// The width of a text's widest line.
int textWidth(const QFontMetrics& metrics, const QString& text);

// The narrowest width at which `text`, wrapped, fits `height`; its one-line
// width when no width does.
int wrappedWidth(const QFontMetrics& metrics, const QString& text, int height);

// The text a cell shows: its display text, or the plain text of a link cell's HTML.
QString shownText(const QModelIndex& index);

// What a cell of `view` keeps beside its text: the delegate's margins on both
// sides and the grid line.
int cellMargins(const QTableView* view);

// The room a cell's text needs in a view drawn by a styled item delegate: the
// text, the delegate's margins on both sides and the grid line.
int cellNeed(const QTableView* view, const QModelIndex& index);

// Measures `view`'s cells (and those of `more` views sharing its columns,
// such as a footer row) and applies fitWidths to `given`; `floor` holds a
// need per column that content cannot lower (the longest value a column may
// be given later, such as a row number). Returns the widths set.
std::vector<int> fitViewColumns(QTableView* view, const std::vector<int>& given,
                                const std::vector<QTableView*>& more = {},
                                const std::vector<int>& floor = {});

}  // namespace quill
