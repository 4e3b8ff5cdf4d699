#include "conversion/ui/power_off.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QProcess>

#include "conversion/ui/logind.h"

namespace kx {
namespace {

std::string StartDetached(QStringList command) {
  if (command.isEmpty()) return "The shut-down command is empty.";
  const QString program = command.takeFirst();
  if (QProcess::startDetached(program, command)) return {};
  return "The computer cannot be shut down: " + program.toStdString() + " cannot be started.";
}

// Errors that say logind is not there at all, as opposed to a refusal.
bool NoLogind(const QDBusError& error) {
  switch (error.type()) {
    case QDBusError::ServiceUnknown:
    case QDBusError::NoServer:
    case QDBusError::Disconnected:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::string ShutDownComputer() {
  const QString replaced = qEnvironmentVariable(kShutdownCommandVariable);
  if (!replaced.isEmpty()) return StartDetached(QProcess::splitCommand(replaced));
  QDBusConnection bus = QDBusConnection::systemBus();
  if (bus.isConnected()) {
    QDBusMessage powerOff = LogindCall("PowerOff");
    // Not interactive: logind answers at once (a local session may power
    // off), and the window does not wait for a password prompt.
    powerOff << false;
    const QDBusMessage reply = bus.call(powerOff, QDBus::Block, 10'000);
    if (reply.type() == QDBusMessage::ReplyMessage) return {};
    const QDBusError error(reply);
    // A refusal stands: systemctl asks the same policy.
    if (!NoLogind(error)) return "The computer cannot be shut down: " + error.message().toStdString();
  }
  return StartDetached({"systemctl", "poweroff"});
}

}  // namespace kx
