#include "conversion/ui/sleep_inhibitor.h"

#include <QGuiApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include "conversion/ui/logind.h"

namespace kx {

TSleepInhibitor::TSleepInhibitor(const QString& why, QObject* parent) : QObject(parent) {
  QDBusMessage inhibit = LogindCall("Inhibit");
  inhibit << QStringLiteral("sleep:idle") << QGuiApplication::applicationDisplayName() << why << QStringLiteral("block");
  // The watcher is a child: when the run ends before logind answers, the
  // answer is dropped and its descriptor closed with it.
  auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::systemBus().asyncCall(inhibit), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
    const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *call;
    if (reply.isValid()) lock_ = reply.value();
    call->deleteLater();
  });
}

}  // namespace kx
