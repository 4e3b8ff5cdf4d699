#include "app/ui/application.h"

#include <QFileInfo>
#include <QUrl>

#include "app/application_title.h"
#include "app/exception_report.h"
#include "engine/component/main_thread_queue.h"

namespace kx {

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
  // Workers' calls into this thread run from the event loop: each post
  // queues one drain.
  MainThreadQueue& calls = MainThreadQueue::Instance();
  calls.SetMainThread(std::this_thread::get_id());
  calls.SetWakeUp([this] { QMetaObject::invokeMethod(this, [] { MainThreadQueue::Instance().Drain(); }, Qt::QueuedConnection); });
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& error) {
    ReportException(*boxes_, ApplicationTitle(), error);
  } catch (...) {
    ReportUnknownException(*boxes_, ApplicationTitle());
  }
  return false;
}

MessageBoxes& AppMessages() {
  if (auto* app = dynamic_cast<TApplication*>(QCoreApplication::instance())) return app->Messages();
  static QtMessageBoxes boxes;
  return boxes;
}

std::vector<std::string> ExtraDrivesFrom(const QStringList& arguments) {
  std::vector<std::string> drives;
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    // A desktop may hand a mounted disc over as a file: address.
    const QUrl url(arguments[i]);
    const QString path = url.isLocalFile() ? url.toLocalFile() : arguments[i];
    drives.push_back(QFileInfo(path).absoluteFilePath().toStdString());
  }
  return drives;
}

}  // namespace kx
