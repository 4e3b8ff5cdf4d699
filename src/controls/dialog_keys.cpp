/*
 * Clears default and auto-default on every button, then makes ok the default. The editor accepts
 * Enter after QLineEdit has handled it, so the key stops there.
 */
#include "controls/dialog_keys.h"

#include <QDialog>
#include <QKeyEvent>
#include <QPushButton>

namespace kx {

void MakeOkTheEnterKey(QDialog& dialog, QPushButton& ok) {
  for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
    button->setAutoDefault(false);
    button->setDefault(false);
  }
  ok.setDefault(true);
}

void TEnterEndsEdit::keyPressEvent(QKeyEvent* event) {
  QLineEdit::keyPressEvent(event);
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) event->accept();
}

}  // namespace kx
