// Any sector through the reader's packet filter: it stays inside the sector,
// and a sector it passes is a well-formed pack that filtering again leaves
// as it is.
#include <cstdint>
#include <cstring>
#include <memory>

#include "dvddec/packet_filter.h"

using kx::dvddec::kSectorSize;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const kx::dvddec::StreamChoice choice{data[0] == 0xFF ? -1 : data[0], data[1] == 0xFF ? -1 : data[1]};
  data += 2;
  size -= 2;
  // Exactly one sector on the heap, so a read or write past it is caught.
  auto sector = std::make_unique<std::uint8_t[]>(kSectorSize);
  std::memcpy(sector.get(), data, size < kSectorSize ? size : kSectorSize);
  if (kx::dvddec::FilterSector(sector.get(), choice) == kx::dvddec::SectorCheck::kInvalid) {
    kx::dvddec::MakePaddingSector(sector.get());
    if (kx::dvddec::FilterSector(sector.get(), choice) != kx::dvddec::SectorCheck::kValid) __builtin_trap();
    return 0;
  }
  auto copy = std::make_unique<std::uint8_t[]>(kSectorSize);
  std::memcpy(copy.get(), sector.get(), kSectorSize);
  if (kx::dvddec::FilterSector(copy.get(), choice) != kx::dvddec::SectorCheck::kValid) __builtin_trap();
  if (std::memcmp(copy.get(), sector.get(), kSectorSize) != 0) __builtin_trap();
  return 0;
}
