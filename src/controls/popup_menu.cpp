/*
 * Runs a QMenu modally with a temporary event filter that watches mouse presses. A press that
 * lands on a visible opener sets Qt::WA_NoMouseReplay on the menu, so the click that closes it is
 * not delivered again to that button. After exec returns, the filter comes off and each opener's
 * leftover hover look is dropped.
 */
#include "controls/popup_menu.h"

#include <QCursor>
#include <QMenu>
#include <QMouseEvent>
#include <vector>

namespace kx {
namespace {

// Marks a press on an opener so that Qt does not replay it after the menu
// has closed.
class OpenerPressFilter : public QObject {
 public:
  explicit OpenerPressFilter(std::initializer_list<QWidget*> openers) : openers_(openers) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::MouseButtonPress) return false;
    auto* menu = static_cast<QMenu*>(watched);
    const QPoint at = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
    for (QWidget* opener : openers_)
      if (opener && opener->isVisible() && QRect(opener->mapToGlobal(QPoint()), opener->size()).contains(at))
        menu->setAttribute(Qt::WA_NoMouseReplay);
    return false;
  }

 private:
  std::vector<QWidget*> openers_;
};

}  // namespace

void PopupFromButtons(QMenu* menu, QPoint topLeft, std::initializer_list<QWidget*> openers) {
  OpenerPressFilter filter(openers);
  // The attribute is cleared first, since an earlier popup of the same menu may have left it set.
  menu->setAttribute(Qt::WA_NoMouseReplay, false);
  menu->installEventFilter(&filter);
  menu->exec(topLeft);
  menu->removeEventFilter(&filter);
  for (QWidget* opener : openers) ForgetHover(opener);
}

void ForgetHover(QWidget* button) {
  // Null buttons, and buttons still under the cursor, are left alone.
  if (!button || button->rect().contains(button->mapFromGlobal(QCursor::pos()))) return;
  button->setAttribute(Qt::WA_UnderMouse, false);
  button->update();
}

}  // namespace kx
