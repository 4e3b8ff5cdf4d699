#pragma once
// The CLI's folder of its own in the temporary directory ($TMPDIR, else
// /tmp), removed with everything in it at the end. A run that is killed
// cannot remove it: while a run lives it holds a lock on a file in its folder, so the
// next run finds the folders of dead runs and removes them. Main thread.
#include <string>

namespace kx::cli {

class TempFolder {
 public:
  // Removes the folders dead runs left, then makes this run's. Raises
  // std::runtime_error with a text for the user (naming TMPDIR when that is
  // the cause) when no folder can be made.
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  int lockFd_ = -1;
};

}  // namespace kx::cli
