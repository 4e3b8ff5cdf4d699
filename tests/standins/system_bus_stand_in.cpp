// Stands in for logind and UDisks2 on a private bus, so tests see what the
// program asks of them without a real login manager or disc drive:
//   system_bus_stand_in RECORD_FILE
// Serves org.freedesktop.login1.Manager's Inhibit and PowerOff, writing one
// line per call to RECORD_FILE ("Inhibit what|who|why|mode", "Released" when
// the lock's last descriptor closes, "PowerOff interactive"), and a control
// interface for the test: RefusePowerOff(b), LeaveLogind() and ChangeMedia(),
// which sends UDisks2's PropertiesChanged for a drive as an inserted disc does.
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QDBusVirtualObject>
#include <QFile>
#include <QSocketNotifier>
#include <QVariantMap>

namespace {

class StandIn : public QDBusVirtualObject {
 public:
  explicit StandIn(const QString& recordPath) : recordPath_(recordPath) {}

  QString introspect(const QString&) const override { return {}; }

  bool handleMessage(const QDBusMessage& message, const QDBusConnection& bus) override {
    const QString method = message.member();
    const QVariantList args = message.arguments();
    if (method == "Inhibit" && args.size() == 4) return bus.send(message.createReply(QVariant::fromValue(Inhibit(args))));
    if (method == "PowerOff" && args.size() == 1) {
      Record("PowerOff " + QString(args[0].toBool() ? "true" : "false"));
      return bus.send(refusePowerOff_ ? message.createErrorReply("org.freedesktop.DBus.Error.AccessDenied", "Permission denied")
                                      : message.createReply());
    }
    if (method == "RefusePowerOff" && args.size() == 1) {
      refusePowerOff_ = args[0].toBool();
      return bus.send(message.createReply());
    }
    if (method == "LeaveLogind") {
      QDBusConnection(bus).unregisterService("org.freedesktop.login1");
      return bus.send(message.createReply());
    }
    if (method == "ChangeMedia") {
      QDBusMessage changed = QDBusMessage::createSignal("/org/freedesktop/UDisks2/drives/StandIn",
                                                        "org.freedesktop.DBus.Properties", "PropertiesChanged");
      changed << QString("org.freedesktop.UDisks2.Drive") << QVariantMap{{"MediaAvailable", true}} << QStringList();
      bus.send(changed);
      return bus.send(message.createReply());
    }
    return false;
  }

 private:
  // A pipe's write end stands for the lock; its read end sees the end of
  // file once every copy held by the client is closed.
  QDBusUnixFileDescriptor Inhibit(const QVariantList& args) {
    Record("Inhibit " + args[0].toString() + "|" + args[1].toString() + "|" + args[2].toString() + "|" + args[3].toString());
    int ends[2];
    if (pipe(ends) != 0) return {};
    const QDBusUnixFileDescriptor lock(ends[1]);  // keeps a copy of its own
    close(ends[1]);
    auto* watch = new QSocketNotifier(ends[0], QSocketNotifier::Read);
    QObject::connect(watch, &QSocketNotifier::activated, [this, watch, readEnd = ends[0]] {
      char byte;
      if (read(readEnd, &byte, 1) > 0) return;
      Record("Released");
      watch->setEnabled(false);
      close(readEnd);
    });
    return lock;
  }

  // Opened for each line: the test may remove the file between lines.
  void Record(const QString& line) {
    QFile record(recordPath_);
    if (record.open(QIODevice::WriteOnly | QIODevice::Append)) record.write((line + "\n").toUtf8());
  }

  QString recordPath_;
  bool refusePowerOff_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 2) return 2;
  QDBusConnection bus = QDBusConnection::systemBus();
  StandIn standIn(QString::fromLocal8Bit(argv[1]));
  const bool served = bus.registerVirtualObject("/org/freedesktop/login1", &standIn) &&
                      bus.registerVirtualObject("/org/kestrix/StandIn", &standIn) &&
                      bus.registerService("org.freedesktop.login1") && bus.registerService("org.freedesktop.UDisks2") &&
                      bus.registerService("org.kestrix.StandIn");
  return served ? app.exec() : 1;
}
