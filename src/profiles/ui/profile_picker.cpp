/*
 * Implements the profile picker: a read-only field and an arrow button open a list that is moved
 * onto the top-level window and drawn row by row by RowDelegate from the PickerRows model. Presses
 * reach the picker through event filters on the field and on the list's viewport, not through the
 * widgets' own handlers. A press near a heading's left edge toggles its group, and a press on a
 * profile row chooses that profile. While the list is shown, an application-wide filter closes it
 * on an outside left press or when the program is deactivated; HideList removes that filter again.
 */
#include "profiles/ui/profile_picker.h"

#include <QApplication>
#include <QCursor>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QToolButton>

#include "profiles/profile_catalogue.h"
#include "profiles/ui/list_colours.h"

namespace kx {
namespace {

// The delegate's size hint and ShowList's opening height both count rows at this fixed value.
constexpr int kRowHeight = 20;
constexpr int kToggleWidth = 20;  // a press this close to a heading's left edge toggles it
constexpr int kMaxHeightAbove = 422;
constexpr int kMaxHeightBelow = 247;
const QColor kProfileText(0, 0, 128);

// Draws a 9×9 box with a minus sign; a collapsed group also gets the vertical stroke, which turns
// the minus into a plus.
QPixmap ExpandGlyph(bool expanded) {
  QPixmap glyph(9, 9);
  glyph.fill(Qt::transparent);
  QPainter p(&glyph);
  p.setPen(QColor(120, 120, 120));
  p.drawRect(0, 0, 8, 8);
  p.setPen(Qt::black);
  p.drawLine(2, 4, 6, 4);
  if (!expanded) p.drawLine(4, 2, 4, 6);
  return glyph;
}

}  // namespace

// Paints each row from the picker's rows_ entry at the same index, not from the item's text, so
// FillList must keep the list's items in step with rows_.
class ProfilePicker::RowDelegate : public QStyledItemDelegate {
 public:
  RowDelegate(const ProfilePicker& picker, QObject* parent) : QStyledItemDelegate(parent), picker_(picker) {}

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
    return {option.rect.width(), kRowHeight};
  }

  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const auto& rows = picker_.rows_.Rows();
    // A row with no entry in rows_ is left unpainted.
    if (index.row() < 0 || index.row() >= static_cast<int>(rows.size())) return;
    const PickerRows::Row& row = rows[index.row()];
    p->save();
    QRect r = option.rect;
    // A selected row gets a fill inset by 2 pixels and a frame inset by 1; any other row gets the
    // plain field background.
    if (option.state & QStyle::State_Selected) {
      p->fillRect(r.adjusted(2, 2, -2, -2), kListSelectedFill);
      p->setPen(kListSelectedFrame);
      p->drawRect(r.adjusted(1, 1, -2, -2));
    } else {
      p->fillRect(r, kFieldBackground);
    }
    r.adjust(3, 0, -3, 0);
    const QString text = QString::fromStdString(row.text);
    // A heading is drawn as the expand glyph, then the group's icon (only for a group code in
    // 0..3), then bold text from 45 pixels in. A profile row is indented 25 pixels and uses its
    // own colour.
    if (row.info.IsGroup) {
      QFont bold = option.font;
      bold.setBold(true);
      p->setFont(bold);
      const QPixmap& glyph = picker_.glyphs_[row.info.Collapsed ? 0 : 1];
      p->drawPixmap(r.left() + 1, r.top() + (r.height() - glyph.height()) / 2 + 1, glyph);
      const int group = row.info.Code;
      if (group >= 0 && group < static_cast<int>(picker_.groupIcons_.size())) {
        const QPixmap& icon = picker_.groupIcons_[group];
        p->drawPixmap(r.left() + 20, r.top() + (r.height() - icon.height()) / 2, icon);
      }
      p->setPen(Qt::black);
      p->drawText(QRect(r.left() + 45, r.top() + 2, r.width() - 45, r.height() - 2), Qt::AlignLeft | Qt::AlignTop,
                  text);
    } else {
      p->setFont(option.font);
      p->setPen(kProfileText);
      p->drawText(QRect(r.left() + 25, r.top() + 2, r.width() - 25, r.height() - 2), Qt::AlignLeft | Qt::AlignTop,
                  text);
    }
    p->restore();
  }

 private:
  const ProfilePicker& picker_;
};

ProfilePicker::ProfilePicker(std::string settingsIni, Choice choice, Opening opening, QWidget* parent)
    : QWidget(parent),
      settingsIni_(std::move(settingsIni)),
      choice_(choice),
      opening_(opening),
      field_(new QLineEdit(this)),
      arrow_(new QToolButton(this)),
      list_(new QListWidget(this)),
      listViewport_(list_->viewport()),
      glyphs_{ExpandGlyph(false), ExpandGlyph(true)} {
  // Gives one standard icon per group number; the loop runs to groupIcons_'s size, so this array
  // must hold at least that many entries.
  const QStyle::StandardPixmap icons[] = {QStyle::SP_MediaPlay, QStyle::SP_DriveDVDIcon, QStyle::SP_MediaVolume,
                                          QStyle::SP_ComputerIcon};
  for (size_t group = 0; group < groupIcons_.size(); ++group)
    groupIcons_[group] = style()->standardIcon(icons[group]).pixmap(16, 16);

  field_->setObjectName("edt1");
  field_->setReadOnly(true);
  field_->setFocusPolicy(Qt::NoFocus);  // never a text caret
  // The field's presses are handled, and swallowed, in eventFilter.
  field_->installEventFilter(this);
  arrow_->setObjectName("imgbtn1");
  arrow_->setArrowType(opening_ == Opening::Above ? Qt::UpArrow : Qt::DownArrow);
  connect(arrow_, &QToolButton::clicked, this, [this] { OpenOrClose(true); });

  list_->setObjectName("lst1");
  list_->setItemDelegate(new RowDelegate(*this, list_));
  list_->setUniformItemSizes(true);
  list_->setMouseTracking(true);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Hover and presses on the rows go through eventFilter on the viewport, so QListWidget never
  // selects a row by itself.
  list_->viewport()->installEventFilter(this);
  list_->hide();

  QPalette colours = field_->palette();
  colours.setColor(QPalette::Base, kFieldBackground);
  field_->setPalette(colours);
  list_->setPalette(colours);

  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(field_, 1);
  layout->addWidget(arrow_);
}

// The app-wide filter is still installed if the picker dies while the list is shown. While shown,
// the list is a child of the window rather than of the picker, so it is deleted here explicitly.
// The QPointer is null if the window already deleted it.
ProfilePicker::~ProfilePicker() {
  qApp->removeEventFilter(this);
  delete list_.data();
}

// Hides the list first, so rows are never rebuilt under an open list. Each group's collapsed state
// is read from the settings INI.
void ProfilePicker::Rebuild() {
  HideList();
  rows_.Rebuild([this](int group) { return ReadGroupCollapsed(settingsIni_, group); });
  FillList();
  const CurrentProfile current = ReadCurrentProfile(settingsIni_);
  selectedName_ = QString::fromStdString(current.name);
  selectedCode_ = current.code;
  field_->setText(selectedName_);
  SelectRowOfName(selectedName_);
}

void ProfilePicker::SaveGroupStates() const {
  for (const auto& row : rows_.Rows())
    if (row.info.IsGroup) StoreGroupCollapsed(settingsIni_, row.info.Code, row.info.Collapsed);
}

void ProfilePicker::FillList() {
  // The current row survives the clear by index, not by entry, so after a toggle that index may
  // hold a different row.
  const int current = list_->currentRow();
  list_->clear();
  for (const auto& row : rows_.Rows()) list_->addItem(QString::fromStdString(row.text));
  if (current >= 0 && current < list_->count()) list_->setCurrentRow(current);
}

// The selection is cleared when RowOfName finds no row for the name.
void ProfilePicker::SelectRowOfName(const QString& name) {
  const auto row = rows_.RowOfName(name.toStdString());
  if (row)
    list_->setCurrentRow(*row);
  else
    list_->setCurrentRow(-1);
}

void ProfilePicker::OpenOrClose(bool resize) {
  if (list_->isVisible()) {
    HideList();
    return;
  }
  ShowList(resize);
}

void ProfilePicker::ShowList(bool resize) {
  if (choice_ == Choice::StoreAtOnce) {
    // The stored profile may have changed since the list was built (the settings dialog's Ok).
    selectedName_ = QString::fromStdString(ReadCurrentProfile(settingsIni_).name);
    field_->setText(selectedName_);
  }
  SelectRowOfName(selectedName_);

  // Reparenting to the top-level window lets the list cover sibling controls outside the picker's
  // own rectangle.
  QWidget* window = this->window();
  if (list_->parentWidget() != window) list_->setParent(window);
  const QPoint fieldTopLeft = field_->mapTo(window, QPoint(0, 0));
  const int width = field_->width() + arrow_->width();
  int height = list_->height();
  // Example, opening below: 10 rows need 200 pixels, which is within 247, so the list opens 220
  // high with one spare row. 13 rows need 260, so the list opens at the cap of 247.
  if (resize) {
    const int cap = opening_ == Opening::Above ? kMaxHeightAbove : kMaxHeightBelow;
    height = list_->count() * kRowHeight > cap ? cap : list_->count() * kRowHeight + kRowHeight;
  }
  // Opening above puts the list's bottom edge at the field's top. Opening below starts the list
  // one pixel higher, so it overlaps the field's lower border.
  const int top = opening_ == Opening::Above ? fieldTopLeft.y() - height : fieldTopLeft.y() + field_->height() - 1;
  list_->setGeometry(fieldTopLeft.x(), top, width, height);
  list_->raise();
  list_->show();
  list_->setFocus();
  // This filter is installed only while the list is shown; HideList removes it.
  qApp->installEventFilter(this);
}

void ProfilePicker::HideList() {
  qApp->removeEventFilter(this);
  list_->hide();
}

void ProfilePicker::PressRow(int row, int x, quint64 timestampMs) {
  // A press below the last row (row -1) does nothing.
  if (row < 0 || row >= rows_.Count()) return;
  const TItemInfo info = rows_.Rows()[row].info;
  // A heading toggles only when pressed within kToggleWidth pixels of its left edge; a press
  // elsewhere on a heading does nothing.
  if (info.IsGroup && x < kToggleWidth) ToggleHeading(row, timestampMs);
  if (info.IsProfile) Choose(row);
}

void ProfilePicker::ToggleHeading(int row, quint64 timestampMs) {
  // Uses unsigned milliseconds. Example with a 400 ms interval: row 2 is toggled at 1000 ms; a
  // double-click event on row 2 at 1200 ms is skipped, since 200 ≤ 400. The skipped call still
  // becomes the new reference time.
  const bool sameDoubleClick = row == lastToggledRow_ &&
                               timestampMs - lastToggleMs_ <= static_cast<quint64>(QApplication::doubleClickInterval());
  lastToggledRow_ = row;
  lastToggleMs_ = timestampMs;
  if (sameDoubleClick) return;
  rows_.Toggle(row);
  FillList();
  // Keeps the toggled heading selected after the refill.
  list_->setCurrentRow(row);
}

void ProfilePicker::Choose(int row) {
  const auto& chosen = rows_.Rows()[row];
  selectedName_ = QString::fromStdString(chosen.text);
  selectedCode_ = chosen.info.Code;
  // Only the main window's picker writes the choice at once; the settings dialog stores it on its
  // own Ok.
  if (choice_ == Choice::StoreAtOnce) StoreCurrentProfile(settingsIni_, chosen.text, chosen.info.Code);
  field_->setText(selectedName_);
  // The list is closed before the signal is emitted, so handlers already see it hidden.
  HideList();
  emit profileChosen(selectedName_, selectedCode_);
}

bool ProfilePicker::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (watched == field_) {
    if (type == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
      // Returning true keeps the press from reaching the line edit.
      OpenOrClose(true);
      // When this press opened the list in the main window, the cursor is moved to the centre of
      // the selected row.
      if (list_->isVisible() && choice_ == Choice::StoreAtOnce && list_->currentItem())
        QCursor::setPos(list_->viewport()->mapToGlobal(list_->visualItemRect(list_->currentItem()).center()));
      return true;
    }
    if (type == QEvent::MouseButtonDblClick) {
      // The press before a double click has already opened or closed the list. If it closed it,
      // the double click reopens it at its last size.
      if (!list_->isVisible()) ShowList(false);
      return true;
    }
    return false;
  }
  if (watched == listViewport_) {
    if (type == QEvent::MouseMove) {
      // With mouse tracking on, hovering moves the current row, and the delegate draws that row as
      // selected.
      const int row = list_->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint()).row();
      if (row >= 0) list_->setCurrentRow(row);
      return false;
    }
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) {
      const auto* mouse = static_cast<QMouseEvent*>(event);
      const QPoint at = mouse->position().toPoint();
      const int row = list_->indexAt(at).row();
      // x is measured from the row's left edge for the toggle-strip test. Presses and double
      // clicks are both swallowed.
      if (type == QEvent::MouseButtonPress)
        PressRow(row, at.x() - list_->visualRect(list_->model()->index(row, 0)).left(), mouse->timestamp());
      else if (row >= 0 && rows_.Rows()[row].info.IsGroup)
        ToggleHeading(row, mouse->timestamp());
      return true;
    }
    return false;
  }
  // Application-wide while the list is shown: it closes when the program
  // loses the focus and on a left press anywhere but the picker's controls.
  if (type == QEvent::ApplicationDeactivate) {
    HideList();
  } else if (type == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    // Presses on objects that are not widgets are ignored. Presses on the field, the arrow, the
    // list or anything inside them keep the list open.
    auto* widget = qobject_cast<QWidget*>(watched);
    const bool ours = widget && (widget == field_ || widget == arrow_ || widget == list_.data() ||
                                 list_->isAncestorOf(widget) || arrow_->isAncestorOf(widget));
    if (widget && !ours) HideList();
  }
  // Every application-wide event still continues to its target.
  return false;
}

}  // namespace kx
