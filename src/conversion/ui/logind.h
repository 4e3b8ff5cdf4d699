#pragma once
// Calls to the login manager (systemd-logind) on the system bus. Tests point
// the system bus elsewhere with DBUS_SYSTEM_BUS_ADDRESS.
#include <QDBusMessage>

namespace kx {

inline QDBusMessage LogindCall(const QString& method) {
  return QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                                        QStringLiteral("org.freedesktop.login1.Manager"), method);
}

}  // namespace kx
