/*
 * Maps the priority levels to nice-value offsets and moves only the calling thread's nice value,
 * addressing the thread by its kernel id.
 */
#include "engine/component/thread_priority.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "engine/support/ffmpeg_logger.h"

extern "C" {
#include <libavutil/log.h>
}

namespace kx {

int NiceOffset(TThreadPriority priority) {
  switch (priority) {
    case TThreadPriority::tpIdle: return 19;  // the weakest there is, whatever the start
    case TThreadPriority::tpLowest: return 10;
    case TThreadPriority::tpLower: return 5;
    case TThreadPriority::tpNormal: return 0;
    case TThreadPriority::tpHigher: return -5;
    case TThreadPriority::tpHighest: return -10;
    case TThreadPriority::tpTimeCritical: return -20;
  }
  // Reached only for a value outside the enumerators, such as one cast from an int.
  return 0;
}

void ApplyThreadPriority(TThreadPriority priority) {
  const int offset = NiceOffset(priority);
  // The normal priority makes no system call at all.
  if (offset == 0) return;
  // On Linux, PRIO_PROCESS with a thread id changes only that thread's nice value.
  const id_t thread = static_cast<id_t>(gettid());
  // getpriority can legitimately return -1, so errno is cleared first to tell a failure apart from
  // that value.
  errno = 0;
  const int current = getpriority(PRIO_PROCESS, thread);
  if (current == -1 && errno != 0) return;
  // For example, a current value of 15 plus tpLowest's 10 would be 25, which is clamped to 19.
  const int wanted = std::clamp(current + offset, -20, 19);
  if (setpriority(PRIO_PROCESS, thread, wanted) != 0)
    EngineLog(AV_LOG_WARNING, std::string("The conversion keeps its priority: ") + std::strerror(errno));
}

}  // namespace kx
