/*
 * The only state is a lock-free atomic flag. The handler for SIGINT, SIGTERM and SIGHUP only sets
 * it, and StopSignalled reads it. SIGPIPE and SIGXFSZ are ignored.
 */
#include "cli/signals.h"

#include <atomic>
#include <csignal>

namespace kx::cli {
namespace {

std::atomic<bool> g_stopSignalled{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

extern "C" void OnStopSignal(int) { g_stopSignalled = true; }

}  // namespace

void InstallSignalHandlers() {
  struct sigaction stop {};
  stop.sa_handler = OnStopSignal;
  sigemptyset(&stop.sa_mask);
  // SA_RESTART resumes interrupted system calls instead of failing them with EINTR.
  stop.sa_flags = SA_RESTART;
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &stop, nullptr);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  for (int signal : {SIGPIPE, SIGXFSZ}) sigaction(signal, &ignore, nullptr);
}

bool StopSignalled() { return g_stopSignalled; }

}  // namespace kx::cli
