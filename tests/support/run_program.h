#pragma once
#include <string>
#include <vector>

namespace kx::test {

struct ProgramResult {
  int exitCode = -1;   // -1 when the program could not start or was killed
  std::string output;  // standard output and standard error, interleaved
};

// Runs a program with an argument list (no shell) and waits for it. argv[0]
// is looked up in this process's PATH; `environment` entries ("NAME=value")
// replace or extend the inherited environment of the child.
ProgramResult RunProgram(const std::vector<std::string>& argv, const std::vector<std::string>& environment = {});

// What a hostile surrounding does to the program while it runs.
struct Hardship {
  long long fileSizeLimit = -1;  // RLIMIT_FSIZE of the child in bytes; -1: inherited
  long long openFilesLimit = -1; // RLIMIT_NOFILE of the child; -1: inherited
  bool outputClosed = false;     // standard output is a pipe whose reader has gone
  std::string interruptOnceExists;  // SIGINT as soon as this file exists (a folder: holds something); empty: none
  long long interruptAtBytes = 0;   // … and holds at least this many bytes
  int interruptSignal = 2;          // SIGINT; 9 (SIGKILL) is a crash or a power cut
};
// As above; standard output is not captured when it is closed.
ProgramResult RunProgram(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                         const Hardship& hardship);

}  // namespace kx::test
