#pragma once
// The work priority of a task's worker threads. On Linux a thread's priority
// is its nice value; threads it starts (codec and stage threads) inherit it.
namespace kx {

enum class TThreadPriority { tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical };

// How far the priority moves a thread's nice value from the one it started with.
int NiceOffset(TThreadPriority priority);

// Calling thread only. Moves its nice value by NiceOffset (kept within the
// system's range). Raising a priority needs a privilege the program seldom
// has: without it the thread keeps its priority and a warning is logged.
void ApplyThreadPriority(TThreadPriority priority);

}  // namespace kx
