#pragma once
// Paints link cells (a centred anchor in an HTML fragment) as links and
// reports a click on the anchor with its href, row and column.
#include <QStyledItemDelegate>

namespace quill {

class LinkDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
  // Where the anchor of a link cell is drawn; empty for other cells.
  QRect anchorRect(const QStyleOptionViewItem& option, const QModelIndex& index) const;

 signals:
  void linkClicked(const QString& href, int row, int column);
};

}  // namespace quill
