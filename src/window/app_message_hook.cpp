/*
 * Hides the main window's profile-picker list, the child named lst1, after any left mouse press
 * outside the picker and whenever the application stops being active. The hook adds itself as an
 * application-wide event filter when built and removes it when destroyed. It is parented to the
 * window, so it lives exactly as long as the window. The filter only looks at events and passes
 * every one on.
 */
#include "window/app_message_hook.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

namespace kx {
namespace {

// The press belongs to the picker when it lands on one of its parts or inside one.
bool IsPickerPart(const QWidget* widget) {
  // Walks up from the pressed widget through its parents, so a press on any child of lst1, imgbtn1
  // or edt1 counts; a null widget, such as a press outside every window, gives false.
  for (; widget; widget = widget->parentWidget()) {
    const QString name = widget->objectName();
    for (const char* part : {"lst1", "imgbtn1", "edt1"})
      if (name.compare(QLatin1String(part), Qt::CaseInsensitive) == 0) return true;
  }
  return false;
}

}  // namespace

TAppMessageHook::TAppMessageHook(QWidget* window) : QObject(window), window_(window) {
  qApp->installEventFilter(this);
  connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
    if (state != Qt::ApplicationActive) HidePickerList();
  });
}

TAppMessageHook::~TAppMessageHook() { qApp->removeEventFilter(this); }

bool TAppMessageHook::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType() &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    // The press is judged by the widget under the global cursor position, not by the object the
    // event was delivered to.
    const QPoint at = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
    if (!IsPickerPart(QApplication::widgetAt(at))) HidePickerList();
  }
  return false;
}

void TAppMessageHook::HidePickerList() {
  // findChild searches all descendants by object name; a missing or already hidden list is left
  // alone.
  if (QWidget* list = window_->findChild<QWidget*>("lst1"); list && list->isVisible()) list->hide();
}

}  // namespace kx
