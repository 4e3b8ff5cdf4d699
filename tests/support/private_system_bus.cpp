#include "support/private_system_bus.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/run_program.h"
#include "support/test_env.h"

extern char** environ;

namespace kx::test {
namespace {

std::string RecordFile(const std::string& dir) { return dir + "/record"; }

pid_t Spawn(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  // posix_spawn does no PATH search, so argv[0] must be a full path; a failed spawn yields -1.
  return posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0 ? pid : -1;
}

void Stop(pid_t pid) {
  // Ids of zero or below, left by a failed spawn or an unset field, are skipped.
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
}

ProgramResult Send(const std::string& address, const std::vector<std::string>& call) {
  std::vector<std::string> argv = {"dbus-send", "--bus=" + address, "--print-reply", "--reply-timeout=5000"};
  argv.insert(argv.end(), call.begin(), call.end());
  return RunProgram(argv);
}

}  // namespace

void PrivateSystemBus::SetUp() {
  dir_ = ScratchDir("private_system_bus");
  std::filesystem::create_directories(dir_ + "/bin");
  const std::string systemctl = dir_ + "/bin/systemctl";
  std::ofstream(systemctl) << "#!/bin/sh\necho \"systemctl $*\" >> '" << RecordFile(dir_) << "'\n";
  std::filesystem::permissions(systemctl, std::filesystem::perms::owner_all);
  // Prepended so that programs looked up through PATH, in this process and in the children
  // RunProgram starts, find the recording script first.
  setenv("PATH", (dir_ + "/bin:" + std::getenv("PATH")).c_str(), 1);

  // The daemon forks away; it prints its address and process id first.
  const ProgramResult daemon = RunProgram({"dbus-daemon", "--session", "--fork", "--print-address=1", "--print-pid=1"});
  std::istringstream lines(daemon.output);
  std::getline(lines, address_);
  lines >> daemon_;
  ASSERT_EQ(daemon.exitCode, 0) << daemon.output;
  ASSERT_TRUE(address_.starts_with("unix:")) << daemon.output;
  setenv("DBUS_SYSTEM_BUS_ADDRESS", address_.c_str(), 1);

  standIn_ = Spawn({BuildDir() + "/system_bus_stand_in", RecordFile(dir_)});
  ASSERT_GT(standIn_, 0);
  for (int tries = 0; tries < 100; ++tries) {
    const ProgramResult owned = Send(address_, {"--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus.NameHasOwner", "string:org.kestrix.StandIn"});
    if (owned.output.find("boolean true") != std::string::npos) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  FAIL() << "the stand-in did not come onto the private bus";
}

void PrivateSystemBus::TearDown() {
  Stop(standIn_);
  Stop(daemon_);
}

std::vector<std::string> PrivateSystemBus::Record() {
  std::vector<std::string> lines;
  std::ifstream file(RecordFile(dir_));
  // A missing record file, as after ClearRecord, reads as no lines.
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  return lines;
}

void PrivateSystemBus::ClearRecord() { std::filesystem::remove(RecordFile(dir_)); }

void PrivateSystemBus::Control(const std::string& method, const std::string& argument) {
  std::vector<std::string> call = {"--dest=org.kestrix.StandIn", "/org/kestrix/StandIn", "org.kestrix.StandIn." + method};
  if (!argument.empty()) call.push_back(argument);
  const ProgramResult result = Send(address_, call);
  EXPECT_EQ(result.exitCode, 0) << method << ": " << result.output;
}

}  // namespace kx::test
