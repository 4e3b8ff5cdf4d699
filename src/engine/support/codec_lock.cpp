/*
 * One process-wide mutex, built thread-safely on its first call.
 */
#include "engine/support/codec_lock.h"

namespace kx {

std::mutex& CodecLock() {
  static std::mutex lock;
  return lock;
}

}  // namespace kx
