#pragma once
// Crash-safe output files: an output is written under "<name>.part" in its
// own folder and gets its name only once its trailer is written, so a killed
// run (kill -9, a power cut) never leaves a broken file under a final name.
//
// The ".part" file is the reservation of both names: it is created with an
// exclusive create, and a name whose final file exists is passed over after
// that create, so two runs (or two tasks) never choose the same name. While
// the file is written its writer holds an exclusive lock on it; a ".part"
// file nobody locks was left by a run that died (FindLeftoverParts).
//
// Worker thread of the task; no Qt, no shell.
#include <functional>
#include <string>
#include <vector>

namespace kx {

inline constexpr char kPartSuffix[] = ".part";

// The candidate names of an output, best first: attempt 0, 1, 2 … An empty
// answer ends the search.
using TOutputNamer = std::function<std::string(int attempt)>;
// The names a stopped run's file may take instead of its name `name`, best
// first; an empty answer ends the search.
using TStoppedNamer = std::function<std::string(const std::string& name, int attempt)>;

// How an output is named.
struct TOutputNaming {
  TOutputNamer nameFor;          // its candidates; empty: the name given, alone
  TStoppedNamer stoppedNameFor;  // after a stop; empty: the file keeps its name
};

class TPartFile {
 public:
  TPartFile() = default;
  ~TPartFile();
  TPartFile(const TPartFile&) = delete;
  TPartFile& operator=(const TPartFile&) = delete;

  // Takes the first free name of `nameFor`: creates "<name>.part" and locks
  // it. Raises FFmpegException naming the file when no name is free or the
  // folder refuses (too long a name, no permission, too many open files).
  // A name whose `companions` (extensions, see CompanionName) are taken, or
  // written under ".part", is passed over; they are the caller's to reserve.
  void Reserve(const TOutputNamer& nameFor, const std::vector<std::string>& companions = {});
  bool Reserved() const { return lockFd_ >= 0; }
  const std::string& Name() const { return name_; }
  std::string PartName() const { return name_ + kPartSuffix; }

  // Gives the written file its name (never replacing a file: a name taken
  // meanwhile by another program passes to the next free one of `nameFor`)
  // and drops the lock. Answers the file's path: the ".part" name when it
  // cannot be renamed. A name whose `companions` are taken is passed over.
  std::string Finish(const TOutputNamer& nameFor, const std::vector<std::string>& companions = {});
  // Finish for the file of a stopped run, which plays only to where it
  // stopped: it goes from ".part" straight to the first free name of
  // `stoppedNameFor`, never through a name that a whole title takes. Where
  // none of those can be made (too long a name), as Finish.
  std::string FinishStopped(const TStoppedNamer& stoppedNameFor, const TOutputNamer& nameFor,
                            const std::vector<std::string>& companions = {});
  // Gives the written file the name `name`, never replacing a file, and
  // drops the lock. Answers the file's path: the ".part" name when it cannot
  // be renamed.
  std::string FinishAs(const std::string& name);
  // Removes the ".part" file and drops the lock.
  void Discard();

 private:
  // Renames the ".part" file to the first free name of `candidates`; the
  // name, or empty when none can be taken. Keeps the lock.
  std::string RenameToFirstFree(const TOutputNamer& candidates, const std::vector<std::string>& companions);
  void Unlock();

  std::string name_;
  int lockFd_ = -1;
};

// The file that goes beside the output `name` under its name, with
// `extension` (".srt") for its own.
std::string CompanionName(const std::string& name, const std::string& extension);

// The name of the file at `path`, its folder and extension kept, with `mark`
// put before its extension: "a/b.mp4", "_x" → "a/b_x.mp4".
std::string MarkedName(const std::string& path, const std::string& mark);

// Whether a live run writes the file at `path` (holds its lock). Any thread.
bool PartFileInUse(const std::string& path);

// Removes a ".part" file that no live run writes; the lock is taken first,
// so a run that starts meanwhile keeps its file. False with errno set when
// it is in use (EBUSY) or cannot be removed.
bool RemoveLeftoverPart(const std::string& path);

}  // namespace kx
