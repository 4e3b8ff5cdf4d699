#pragma once
// A 24-bit picture as frames reach the hook, the previews and the overlays:
// rows of blue-green-red bytes, top row first, each row `Stride` bytes long.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kx {

struct TBitmap {
  int Width = 0;
  int Height = 0;
  int Stride = 0;  // bytes per row, at least Width * 3
  std::vector<std::uint8_t> Pixels;

  // Gives the picture a new size; the pixels' content is unspecified
  // afterwards. libswscale's SIMD code converts whole blocks of pixels and
  // may write past a row's last pixel, and past the last row: rows are padded
  // to 64 bytes and a tail of 64 bytes follows them.
  void Resize(int width, int height) {
    constexpr int kRowAlign = 64, kTail = 64;
    Width = width > 0 ? width : 0;
    Height = height > 0 ? height : 0;
    Stride = (Width * 3 + kRowAlign - 1) & ~(kRowAlign - 1);
    Pixels.resize(Height > 0 ? static_cast<std::size_t>(Stride) * Height + kTail : 0);
  }

  std::uint8_t* Row(int y) { return Pixels.data() + static_cast<std::size_t>(Stride) * y; }
  const std::uint8_t* Row(int y) const { return Pixels.data() + static_cast<std::size_t>(Stride) * y; }
};

}  // namespace kx
