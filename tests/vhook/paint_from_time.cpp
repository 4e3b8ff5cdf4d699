// A frame hook library for the tests: paints the whole luma plane white from
// a given time on (its one argument, in microseconds), so a test reads from
// the output both that Process ran and with which picture time.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" {

int Configure(void** ctx, int argc, char* argv[]) {
  if (argc != 2) return 1;
  *ctx = new std::int64_t(std::strtoll(argv[1], nullptr, 10));
  return 0;
}

void Process(void* ctx, std::uint8_t* data[4], int linesize[4], int /*pixFmt*/, int width, int height,
             std::int64_t ptsUs) {
  if (ptsUs < *static_cast<std::int64_t*>(ctx)) return;
  for (int y = 0; y < height; ++y) std::memset(data[0] + static_cast<std::ptrdiff_t>(y) * linesize[0], 255, width);
}

void Release(void* ctx) { delete static_cast<std::int64_t*>(ctx); }
}
