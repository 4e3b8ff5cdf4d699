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
  // cannot be renamed.
  std::string Finish(const TOutputNamer& nameFor);
  // Gives the written file the name `name`, never replacing a file, and
  // drops the lock. Answers the file's path: the ".part" name when it cannot
  // be renamed.
  std::string FinishAs(const std::string& name);
  // Removes the ".part" file and drops the lock.
  void Discard();

 private:
  void Unlock();

  std::string name_;
  int lockFd_ = -1;
};

// The file that goes beside the output `name` under its name, with
// `extension` (".srt") for its own.
std::string CompanionName(const std::string& name, const std::string& extension);

// Whether a live run writes the file at `path` (holds its lock). Any thread.
bool PartFileInUse(const std::string& path);

// Removes a ".part" file that no live run writes; the lock is taken first,
// so a run that starts meanwhile keeps its file. False with errno set when
// it is in use (EBUSY) or cannot be removed.
bool RemoveLeftoverPart(const std::string& path);

}  // namespace kx
