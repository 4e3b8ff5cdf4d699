#include "window/disc_change_watcher.h"

#include <QDBusConnection>

namespace kx {
namespace {

const QString kUDisks = QStringLiteral("org.freedesktop.UDisks2");

}  // namespace

TDiscChangeWatcher::TDiscChangeWatcher(QObject* parent) : QObject(parent) {
  // A disc change arrives as several signals (drive, block device, file
  // system); the drive menu is rebuilt once, when they have passed.
  settle_.setSingleShot(true);
  settle_.setInterval(500);
  connect(&settle_, &QTimer::timeout, this, &TDiscChangeWatcher::DrivesChanged);

  QDBusConnection bus = QDBusConnection::systemBus();
  // Media inserted or removed: the drive's and its block device's properties
  // change (MediaAvailable, Size, IdLabel).
  for (const char* changed : {"org.freedesktop.UDisks2.Drive", "org.freedesktop.UDisks2.Block"})
    bus.connect(kUDisks, QString(), QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"),
                {QString::fromLatin1(changed)}, QString(), this, SLOT(SomethingChanged()));
  // A drive plugged in or out.
  for (const char* signal : {"InterfacesAdded", "InterfacesRemoved"})
    bus.connect(kUDisks, QStringLiteral("/org/freedesktop/UDisks2"), QStringLiteral("org.freedesktop.DBus.ObjectManager"),
                QString::fromLatin1(signal), this, SLOT(SomethingChanged()));
}

void TDiscChangeWatcher::SomethingChanged() { settle_.start(); }

}  // namespace kx
