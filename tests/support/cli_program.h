#pragma once
// kestrix-cli run as a program, with a settings folder and a home of the
// test's own under the scratch folder `name`.
#include <filesystem>
#include <string>
#include <vector>

#include "profiles/profile_files.h"
#include "support/run_program.h"
#include "support/test_env.h"

namespace kx::test {

class CliProgram {
 public:
  explicit CliProgram(const std::string& name) : dir_(ScratchDir(name)) {
    std::filesystem::create_directories(dir_ + "/home");
  }
  ProgramResult Run(std::vector<std::string> args) const {
    args.insert(args.begin(), BuildDir() + "/kestrix-cli");
    return RunProgram(args, {"KESTRIX_CONFIG_DIR=" + dir_ + "/config", "HOME=" + dir_ + "/home"});
  }
  std::string SettingsIni() const { return dir_ + "/config/" + kSettingsIniFile; }
  std::string Out() const { return dir_ + "/out"; }

 private:
  std::string dir_;
};

}  // namespace kx::test
