/*
 * Makes a scratch copy of a test disc and damages one IFO file and its .BUP backup in the same
 * way, picked by the IfoDamage value; callers get the path of the copy's folder.
 */
#include "support/damaged_ifo.h"

#include <filesystem>
#include <fstream>

#include "support/test_env.h"

namespace kx::test {

std::string DamagedDisc(const std::string& disc, IfoDamage damage, const std::string& name) {
  namespace fs = std::filesystem;
  const fs::path copy = fs::path(ScratchDir(name)) / "disc";
  fs::copy(DiscFolder(disc), copy, fs::copy_options::recursive);
  for (const char* ext : {".IFO", ".BUP"}) {
    switch (damage) {
      case IfoDamage::TruncatedVideoManager:
        fs::resize_file(copy / "VIDEO_TS" / (std::string("VIDEO_TS") + ext), 3000);
        break;
      case IfoDamage::TitleSetChainTableOverrun: {
        std::fstream file(copy / "VIDEO_TS" / (std::string("VTS_01_0") + ext),
                          std::ios::in | std::ios::out | std::ios::binary);
        // The table's sector is at byte 0xCC (32 bits, big-endian); the
        // table opens with its 16-bit count of chains.
        unsigned char sector[4] = {};
        file.seekg(0xCC);
        file.read(reinterpret_cast<char*>(sector), 4);
        // The sector number times 2048-byte sectors gives the table's byte offset: sector 16 puts
        // the table at byte 32768.
        const long table = (long{sector[0]} << 24 | long{sector[1]} << 16 | long{sector[2]} << 8 | sector[3]) * 2048;
        file.seekp(table);
        // Overwrites the table's 16-bit big-endian chain count with 0x003F, that is 63.
        file.put(0);
        file.put(63);
        break;
      }
    }
  }
  return copy.string();
}

}  // namespace kx::test
