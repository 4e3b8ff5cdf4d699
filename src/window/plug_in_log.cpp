#include "window/plug_in_log.h"

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QPointer>

#include "dvd/dvd_plug_in.h"

namespace kx {
namespace {

QPointer<QPlainTextEdit>& Log() {
  static QPointer<QPlainTextEdit> log;
  return log;
}

// Any thread: the line is added on the main thread, where the log lives.
void AddLine(int, const char* message) {
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [line = QString::fromUtf8(message)] {
        if (Log()) Log()->appendPlainText("dvddec: " + line);
      },
      Qt::QueuedConnection);
}

}  // namespace

void SendPlugInMessagesTo(QPlainTextEdit* log) {
  Log() = log;
  DVDPlugIn::SetLogCallback(&AddLine);
}

}  // namespace kx
