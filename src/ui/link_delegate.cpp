/*
 * Draws cells whose display text parseLinkCell accepts as an underlined, centred anchor in the
 * palette's link colour, and reports a left-button release on that anchor through linkClicked with
 * its href, row and column. All other cells are painted and handled by QStyledItemDelegate.
 * anchorRect and paint both use a 2 px inset and centring, so the clickable area lies over the
 * drawn text.
 */
#include "ui/link_delegate.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

#include "store/declaration_lists.h"

namespace quill {

namespace {

bool anchorOf(const QModelIndex& index, QString& href, QString& text) {
  std::string h, t;
  // The outputs are written only when the display text parses as a link.
  if (!parseLinkCell(index.data(Qt::DisplayRole).toString().toStdString(), h, t)) return false;
  href = QString::fromStdString(h);
  text = QString::fromStdString(t);
  return true;
}

}  // namespace

QRect LinkDelegate::anchorRect(const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
  QString href, text;
  // A cell that is not a link gives an empty rect, which contains no point.
  if (!anchorOf(index, href, text)) return {};
  const QFontMetrics fm(option.font);
  const QRect r = option.rect.adjusted(2, 0, -2, 0);
  // The anchor is as wide as its text but no wider than the inset cell. For example, a 50 px text
  // in an 80 px cell gives a 76 px inner width and starts 13 px past its left edge.
  const int width = std::min(fm.horizontalAdvance(text), r.width());
  return QRect(r.left() + (r.width() - width) / 2, r.top() + (r.height() - fm.height()) / 2,
               width, fm.height());
}

void LinkDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                         const QModelIndex& index) const {
  QString href, text;
  if (!anchorOf(index, href, text)) {
    QStyledItemDelegate::paint(painter, option, index);
    return;
  }
  QStyleOptionViewItem opt(option);
  initStyleOption(&opt, index);
  // With the text cleared, the style draws only the background and selection, and the anchor is
  // then drawn over them.
  opt.text.clear();
  QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
  painter->save();
  QFont font = option.font;
  font.setUnderline(true);
  painter->setFont(font);
  painter->setPen(option.palette.color(QPalette::Link));
  const QFontMetrics fm(font);
  painter->drawText(option.rect.adjusted(2, 0, -2, 0), Qt::AlignCenter,
                    fm.elidedText(text, Qt::ElideRight, option.rect.width() - 4));
  painter->restore();
}

// Only a click on the anchor itself counts, not on the rest of the cell.
bool LinkDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                               const QStyleOptionViewItem& option, const QModelIndex& index) {
  if (event->type() == QEvent::MouseButtonRelease) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    QString href, text;
    if (mouse->button() == Qt::LeftButton && anchorOf(index, href, text) &&
        anchorRect(option, index).contains(mouse->position().toPoint())) {
      emit linkClicked(href, index.row(), index.column());
      return true;
    }
  }
  // Presses, moves and clicks outside the anchor go to the default handling.
  return QStyledItemDelegate::editorEvent(event, model, option, index);
}

}  // namespace quill
