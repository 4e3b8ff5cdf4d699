#pragma once
// Keeps the computer awake while a run converts: a logind "sleep:idle"
// inhibitor lock, held from construction to destruction. Main thread.
#include <QDBusUnixFileDescriptor>
#include <QObject>

namespace kx {

class TSleepInhibitor : public QObject {
 public:
  // Asks logind on the system bus without waiting for it; a machine without
  // logind simply stays unlocked.
  explicit TSleepInhibitor(const QString& why, QObject* parent = nullptr);

 private:
  // The lock is held for as long as this descriptor is open; logind lets go
  // when the last copy closes, so destroying this object releases it.
  QDBusUnixFileDescriptor lock_;
};

}  // namespace kx
