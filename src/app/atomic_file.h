#pragma once
#include <functional>
#include <stdexcept>
#include <string>

namespace kx {

// A file that could not be read or written; the text names the file and the
// system's reason and is meant for the user.
class FileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The whole file, or an empty string when it does not exist. Raises FileError
// when it exists but cannot be read, or is not a regular file (a FIFO would
// block the reader for good).
std::string ReadWholeFile(const std::string& path);

// Raises FileError when something that is not a regular file (a folder, a
// FIFO, a device), reached through any symbolic links, is at the path.
void CheckRegularFile(const std::string& path);

// Replaces the file's contents so that it holds either the old or the new
// text, never a mix: the text goes to a temporary file in the same folder,
// is flushed to disk and then renamed over the file. A symbolic link is
// followed, so its target gets the new contents and the link stays. The
// folder is created when missing; an existing file keeps its permission
// bits. Raises FileError (and leaves the old file untouched) when any step
// fails or the path holds no regular file. Blocks on fsync.
void WriteFileAtomically(const std::string& path, const std::string& contents);

// Read-modify-write of a file: `change` gets the current contents (empty for
// a missing file) and answers the new ones, which are written as by
// WriteFileAtomically. An advisory lock on the file's folder is held
// throughout, so concurrent updates by cooperating processes are applied one
// after the other and none is lost. Blocks while another process updates.
void UpdateFileAtomically(const std::string& path, const std::function<std::string(const std::string&)>& change);

}  // namespace kx
