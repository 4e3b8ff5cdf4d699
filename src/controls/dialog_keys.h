#pragma once
// Enter confirms a dialog and Escape cancels it, wherever the focus is: only
// `ok` is the default button, and no other push button takes Enter when it
// has the focus, so Enter never presses a button that discards choices or
// opens something. Escape is QDialog's own reject. Call it once the dialog's
// buttons exist. Main thread only.
#include <QLineEdit>

class QDialog;
class QPushButton;

namespace kx {

void MakeOkTheEnterKey(QDialog& dialog, QPushButton& ok);

// An editor inside a dialog for which Enter ends the edit (editingFinished)
// and goes no further, so it neither confirms the dialog nor presses a button.
class TEnterEndsEdit : public QLineEdit {
 public:
  using QLineEdit::QLineEdit;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace kx
