#pragma once
// Tells when a disc was inserted or removed, or a drive came or went, from
// UDisks2's signals on the system bus: the drives are not polled. Main thread.
#include <QObject>
#include <QTimer>

namespace kx {

class TDiscChangeWatcher : public QObject {
  Q_OBJECT

 public:
  explicit TDiscChangeWatcher(QObject* parent = nullptr);

 signals:
  // Once per burst of changes, after the drive has settled.
  void DrivesChanged();

 private slots:
  void SomethingChanged();

 private:
  QTimer settle_;
};

}  // namespace kx
