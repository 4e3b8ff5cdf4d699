/*
 * Holds the one process-wide preview mutex, created on first use.
 */
#include "engine/component/preview_lock.h"

namespace kx {

std::mutex& PreviewLock() {
  static std::mutex lock;
  return lock;
}

}  // namespace kx
