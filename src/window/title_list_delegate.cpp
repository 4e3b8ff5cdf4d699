/*
 * Paints the title-list cells and the stream-list entries itself instead of leaving them to the
 * style. The background depends on selection, focus and row parity, and a selected row gets one
 * frame around it. A check box is drawn in cells that have a check state, and every text is elided
 * on one line. The same CheckBoxRect serves painting and editorEvent's hit test, so a click ticks
 * exactly where the box is drawn. TStreamEntryDelegate reuses the colours and DrawText.
 */
#include "window/title_list_delegate.h"

#include <QAbstractItemView>
#include <QMouseEvent>
#include <QPainter>

namespace kx {
namespace {

const QColor kEvenRow(255, 255, 255);
const QColor kOddRow(226, 230, 246);
const QColor kSelectedFocused(185, 204, 236);
const QColor kSelected(229, 236, 248);
const QColor kFrameFocused(122, 160, 218);
const QColor kFrame(152, 181, 226);
constexpr int kBoxSidePx = 12;
constexpr int kTextMarginPx = 3;

// Focus is taken from the whole view, so every selected cell turns the darker blue while the list
// has focus, not just the current cell. The cell's own focus flag is used only when no view is
// given.
bool HasFocus(const QStyleOptionViewItem& option) {
  const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
  return view ? view->hasFocus() : option.state.testFlag(QStyle::State_HasFocus);
}

void DrawText(QPainter* painter, const QStyleOptionViewItem& option, const QRect& box, const QString& text,
              Qt::Alignment align) {
  // Text wider than the box is cut with an ellipsis, keeping it on one line.
  const QString shown = option.fontMetrics.elidedText(text, Qt::ElideRight, box.width());
  painter->setPen(option.palette.color(QPalette::Text));
  // Only the horizontal part of the item's alignment is kept; vertical centring is always forced.
  painter->drawText(box, Qt::TextSingleLine | Qt::AlignVCenter | (align & Qt::AlignHorizontal_Mask), shown);
}

}  // namespace

// A 12 px square, 2 px from the cell's left edge and centred vertically: a cell at top 40 with
// height 20 puts it at top 44.
QRect CheckBoxRect(const QRect& cell) {
  return QRect(cell.left() + 2, cell.top() + (cell.height() - kBoxSidePx) / 2, kBoxSidePx, kBoxSidePx);
}

void TTitleListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
  painter->save();
  const QRect cell = option.rect;
  const bool selected = option.state.testFlag(QStyle::State_Selected);
  const bool focused = HasFocus(option);
  // Unselected rows alternate: row 0 is white and odd rows are tinted blue.
  painter->fillRect(cell, selected ? (focused ? kSelectedFocused : kSelected) : (index.row() % 2 ? kOddRow : kEvenRow));
  if (selected) {
    // One frame around the whole row: top and bottom in every cell, the
    // sides in the first and last column.
    painter->setPen(focused ? kFrameFocused : kFrame);
    painter->drawLine(cell.topLeft(), cell.topRight());
    painter->drawLine(cell.bottomLeft(), cell.bottomRight());
    if (index.column() == 0) painter->drawLine(cell.topLeft(), cell.bottomLeft());
    // The last column is found from the model's column count, so the frame also closes when the
    // count changes.
    if (index.column() == index.model()->columnCount(index.parent()) - 1)
      painter->drawLine(cell.topRight(), cell.bottomRight());
  }

  QRect textBox = cell.adjusted(kTextMarginPx, 0, -kTextMarginPx, 0);
  // Only cells with a check-state value get a box; TTitleRow sets one in colSource only.
  const QVariant check = index.data(Qt::CheckStateRole);
  if (check.isValid()) {
    const QRect box = CheckBoxRect(cell);
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(QPen(Qt::black, 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter->setBrush(Qt::white);
    // Inset by 1 px so the 2 px pen stays inside the 12 px square.
    painter->drawRect(box.adjusted(1, 1, -1, -1));
    if (check.value<Qt::CheckState>() == Qt::Checked) {
      painter->setRenderHint(QPainter::Antialiasing, true);
      const QPoint o = box.topLeft();
      // The tick's points are offsets from the box's top-left corner, drawn antialiased with round
      // ends.
      const QPointF tick[] = {o + QPointF(3, 5.5), o + QPointF(5, 9.5), o + QPointF(9.5, 3)};
      painter->setPen(QPen(Qt::black, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      painter->drawPolyline(tick, 3);
    }
    // The text starts 5 px right of the box: a cell at left 0 gives a box right edge of 13 and
    // text at 18.
    textBox.setLeft(box.right() + 5);
  }
  // A missing alignment value converts to 0, which carries no horizontal flag, so the text is
  // drawn at the left.
  DrawText(painter, option, textBox, index.data(Qt::DisplayRole).toString(),
           Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt()));
  painter->restore();
}

QSize TTitleListDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QSize size = QStyledItemDelegate::sizeHint(option, index);
  // At least 20 px tall, so the 12 px box keeps 4 px above and below.
  size.setHeight(std::max(size.height(), kBoxSidePx + 8));
  return size;
}

bool TTitleListDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) {
  const QVariant check = index.data(Qt::CheckStateRole);
  // Cells without a check box, or rows that are not user-checkable, are left to the default
  // handling.
  if (!check.isValid() || !(index.flags() & Qt::ItemIsUserCheckable)) return false;
  const bool release = event->type() == QEvent::MouseButtonRelease;
  if (!release && event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonDblClick)
    return false;
  const auto* mouse = static_cast<QMouseEvent*>(event);
  if (mouse->button() != Qt::LeftButton || !CheckBoxRect(option.rect).contains(mouse->position().toPoint()))
    return false;
  // The press and double-click are taken too, so that only the release ticks.
  if (!release) return true;
  const bool ticked = check.value<Qt::CheckState>() == Qt::Checked;
  // Any state other than Checked, including partly checked, becomes Checked.
  return model->setData(index, ticked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}

void TStreamEntryDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
  painter->save();
  // Hovering highlights an entry just as selecting it does.
  const bool highlighted = option.state.testFlag(QStyle::State_Selected) ||
                           option.state.testFlag(QStyle::State_MouseOver);
  painter->fillRect(option.rect, highlighted ? kSelectedFocused : kEvenRow);
  if (highlighted) {
    painter->setPen(kFrameFocused);
    // The -1 adjustment keeps the frame's right and bottom lines inside the entry's rectangle.
    painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
  }
  DrawText(painter, option, option.rect.adjusted(kTextMarginPx, 0, -kTextMarginPx, 0),
           index.data(Qt::DisplayRole).toString(), Qt::AlignLeft);
  painter->restore();
}

}  // namespace kx
