#include "base/program_folder.h"

#include <filesystem>

#include "install_dirs.h"

namespace kx {
namespace {

std::filesystem::path ExecutableFolder() {
  std::error_code error;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path() : exe.parent_path();
}

// The build tree's folder when it exists, else the installed one when that
// exists; the build tree's name otherwise, so messages name a useful path.
std::filesystem::path FirstFolder(const std::filesystem::path& inBuildTree, const std::filesystem::path& installed) {
  std::error_code ignored;
  if (std::filesystem::is_directory(inBuildTree, ignored)) return inBuildTree;
  return std::filesystem::is_directory(installed, ignored) ? installed : inBuildTree;
}

}  // namespace

std::string ProgramFolder() {
  const std::filesystem::path exe = ExecutableFolder();
  if (exe.empty()) return "./";
  const std::filesystem::path skin = FirstFolder(exe / "skin", exe.parent_path() / KX_INSTALL_DATA_DIR / "skin");
  return skin.parent_path().string() + "/";
}

std::string PlugInFolder() {
  const std::filesystem::path exe = ExecutableFolder();
  if (exe.empty()) return {};
  return FirstFolder(exe / "LibAV", exe.parent_path() / KX_INSTALL_PLUGIN_DIR).string();
}

}  // namespace kx
