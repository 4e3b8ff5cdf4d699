// Any IFO file in a disc through the plug-in's opening path: the helper
// parses it first, and whatever it lets through is read in this process,
// which must never crash. The input's first byte picks the file it
// replaces (and its backup); the other files come from the disc folder
// named by KX_FUZZ_DISC. How often the helper fell is printed at the end.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "dvddec/ifo_check.h"

namespace {

namespace fs = std::filesystem;

struct Tally {
  long inputs = 0, discRefused = 0, setsRefused = 0, helperDied = 0;
  ~Tally() {
    std::fprintf(stderr, "ifo_fuzz: %ld inputs, disc refused %ld, title sets refused %ld, helper died %ld\n", inputs,
                 discRefused, setsRefused, helperDied);
  }
} g_tally;

const fs::path& Disc() {
  static const fs::path disc = [] {
    const char* from = std::getenv("KX_FUZZ_DISC");
    if (!from) {
      std::fprintf(stderr, "ifo_fuzz: set KX_FUZZ_DISC to a disc folder holding VIDEO_TS\n");
      std::exit(2);
    }
    const fs::path copy = fs::temp_directory_path() / ("ifo_fuzz_" + std::to_string(getpid()));
    fs::remove_all(copy);
    fs::copy(from, copy, fs::copy_options::recursive);
    return copy;
  }();
  return disc;
}

void Put(const fs::path& file, const std::uint8_t* data, std::size_t size) {
  std::ofstream(file, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), size);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const fs::path folder = Disc() / "VIDEO_TS";
  const std::string stem = data[0] % 2 ? "VTS_01_0" : "VIDEO_TS";
  // Keep the pristine files to put back afterwards.
  static std::string pristine[2][2];
  static bool saved = false;
  const char* stems[2] = {"VIDEO_TS", "VTS_01_0"};
  const char* exts[2] = {".IFO", ".BUP"};
  if (!saved) {
    for (int s = 0; s < 2; ++s)
      for (int e = 0; e < 2; ++e) {
        std::ifstream in(folder / (std::string(stems[s]) + exts[e]), std::ios::binary);
        pristine[s][e].assign(std::istreambuf_iterator<char>(in), {});
      }
    saved = true;
  }
  for (const char* ext : exts) Put(folder / (stem + ext), data + 1, size - 1);

  ++g_tally.inputs;
  const kx::dvddec::IfoCheck check = kx::dvddec::CheckIfoFiles(Disc().string());
  if (!check.discProblem.empty()) ++g_tally.discRefused;
  g_tally.setsRefused += static_cast<long>(check.badSets.size());
  const auto died = [](const std::string& why) { return why.find("IFO reader") != std::string::npos; };
  bool helperDied = died(check.discProblem);
  for (const auto& [set, why] : check.badSets) helperDied |= died(why);
  g_tally.helperDied += helperDied;

  // What the plug-in then does in its own process.
  if (check.discProblem.empty()) {
    const kx::dvddec::DiscHandle dvd = kx::dvddec::OpenDisc(Disc().string(), kx::dvddec::DiscMessages::Silent);
    if (dvd) (void)kx::dvddec::ReadDiscTitles(dvd.get(), check.badSets);
  }

  for (int s = 0; s < 2; ++s)
    for (int e = 0; e < 2; ++e)
      Put(folder / (std::string(stems[s]) + exts[e]), reinterpret_cast<const std::uint8_t*>(pristine[s][e].data()),
          pristine[s][e].size());
  return 0;
}
