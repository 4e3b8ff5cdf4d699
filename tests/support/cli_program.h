#pragma once
// kestrix-cli run as a program, with a settings folder and a home of the
// test's own under the scratch folder `name`.
#include <filesystem>
#include <map>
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
  // Temporary files go to Temp(), so a test sees what the program leaves
  // there. `environment` ("NAME=value") overrides the test's own variables.
  ProgramResult Run(std::vector<std::string> args, const Hardship& hardship = {},
                    const std::vector<std::string>& environment = {}) const {
    args.insert(args.begin(), BuildDir() + "/kestrix-cli");
    std::filesystem::create_directories(Temp());
    std::vector<std::string> variables = {"KESTRIX_CONFIG_DIR=" + dir_ + "/config", "HOME=" + dir_ + "/home",
                                          "TMPDIR=" + Temp()};
    variables.insert(variables.end(), environment.begin(), environment.end());
    return RunProgram(args, variables, hardship);
  }
  std::string Dir() const { return dir_; }
  std::string SettingsIni() const { return dir_ + "/config/" + kSettingsIniFile; }
  std::string Out() const { return dir_ + "/out"; }
  std::string Temp() const { return dir_ + "/tmp"; }

  // The files in the output folder with their sizes.
  std::map<std::string, std::uintmax_t> OutputFiles() const {
    std::map<std::string, std::uintmax_t> files;
    if (std::filesystem::exists(Out()))
      for (const auto& entry : std::filesystem::directory_iterator(Out()))
        files[entry.path().filename()] = entry.file_size();
    return files;
  }

 private:
  std::string dir_;
};

}  // namespace kx::test
