#include "edit/planar_colours.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>

#include "edit/yuv_levels.h"
#include "engine/support/ffmpeg_exception.h"

namespace kx {

const std::uint8_t* TPlanarColours::Levels(int u, int v, bool fullRange) {
  RangeLevels& range = ranges_[fullRange ? 1 : 0];
  if (!range.rows) {
    // Untouched rows cost no memory. Large pages: a picture's blocks reach
    // thousands of rows all over the table, far more 4 KiB pages than the
    // address cache holds.
    constexpr std::size_t kLargePage = std::size_t{2} << 20, kBytes = std::size_t{256} * 256 * kRowBytes;
    static_assert(kBytes % kLargePage == 0);
    range.rows.reset(static_cast<std::uint8_t*>(std::aligned_alloc(kLargePage, kBytes)));
    if (!range.rows) throw std::bad_alloc();
    madvise(range.rows.get(), kBytes, MADV_HUGEPAGE);
    range.filled.assign(256 * 256, false);
  }
  const int pair = u * 256 + v;
  std::uint8_t* row = range.rows.get() + static_cast<std::size_t>(pair) * kRowBytes;
  if (range.filled[pair]) return row;
  const AVPixelFormat format = fullRange ? AV_PIX_FMT_YUVJ420P : AV_PIX_FMT_YUV420P;
  if (!ramp_ || ramp_->format != format) {
    ramp_ = NewFrame();
    if (!ramp_) throw std::bad_alloc();
    ramp_->format = format;
    ramp_->width = 256;
    ramp_->height = 2;
    CheckAv(av_frame_get_buffer(ramp_.get(), 0), "av_frame_get_buffer");
    for (int y = 0; y < 2; ++y)
      for (int level = 0; level < 256; ++level) ramp_->data[0][y * ramp_->linesize[0] + level] = static_cast<std::uint8_t>(level);
  }
  std::fill_n(ramp_->data[1], 128, static_cast<std::uint8_t>(u));
  std::fill_n(ramp_->data[2], 128, static_cast<std::uint8_t>(v));
  if (!toBgr_.ToBitmap(*ramp_, scratch_)) throw FFmpegException("Cannot initialize the toRGB conversion context");
  colours_.Apply(scratch_);
  const std::uint8_t* pixel = scratch_.Row(0);
  for (int y = 0; y < 256; ++y, pixel += 3) {
    const TYuvLevels yuv = RgbToYuv(pixel[2], pixel[1], pixel[0], fullRange);
    row[3 * y] = static_cast<std::uint8_t>(yuv.Y);
    row[3 * y + 1] = static_cast<std::uint8_t>(yuv.U);
    row[3 * y + 2] = static_cast<std::uint8_t>(yuv.V);
  }
  range.filled[pair] = true;
  return row;
}

void TPlanarColours::ApplyWholeBlocks420(TPlanarPicture& picture) {
  for (int cy = 0; cy < picture.Height / 2; ++cy) {
    std::uint8_t* top = picture.Planes[0] + static_cast<std::ptrdiff_t>(picture.Strides[0]) * 2 * cy;
    std::uint8_t* bottom = top + picture.Strides[0];
    std::uint8_t* u = picture.Planes[1] + static_cast<std::ptrdiff_t>(picture.Strides[1]) * cy;
    std::uint8_t* v = picture.Planes[2] + static_cast<std::ptrdiff_t>(picture.Strides[2]) * cy;
    for (int cx = 0; cx < picture.Width / 2; ++cx, top += 2, bottom += 2) {
      const std::uint8_t* levels = Levels(u[cx], v[cx], picture.FullRange);
      const std::uint8_t* a = levels + 3 * top[0];
      const std::uint8_t* b = levels + 3 * top[1];
      const std::uint8_t* c = levels + 3 * bottom[0];
      const std::uint8_t* d = levels + 3 * bottom[1];
      top[0] = a[0];
      top[1] = b[0];
      bottom[0] = c[0];
      bottom[1] = d[0];
      u[cx] = static_cast<std::uint8_t>((a[1] + b[1] + c[1] + d[1] + 2) >> 2);
      v[cx] = static_cast<std::uint8_t>((a[2] + b[2] + c[2] + d[2] + 2) >> 2);
    }
  }
}

void TPlanarColours::Apply(TPlanarPicture& picture) {
  if (picture.ChromaShiftX == 1 && picture.ChromaShiftY == 1 && picture.Width % 2 == 0 && picture.Height % 2 == 0)
    return ApplyWholeBlocks420(picture);
  const int shiftX = picture.ChromaShiftX, shiftY = picture.ChromaShiftY;
  const int chromaWidth = picture.ChromaWidth();
  blockLevels_.resize(chromaWidth);
  sums_.resize(2 * static_cast<std::size_t>(chromaWidth));
  for (int cy = 0; cy < picture.ChromaHeight(); ++cy) {
    std::uint8_t* u = picture.Planes[1] + static_cast<std::ptrdiff_t>(picture.Strides[1]) * cy;
    std::uint8_t* v = picture.Planes[2] + static_cast<std::ptrdiff_t>(picture.Strides[2]) * cy;
    for (int cx = 0; cx < chromaWidth; ++cx) blockLevels_[cx] = Levels(u[cx], v[cx], picture.FullRange);
    std::fill(sums_.begin(), sums_.end(), 0);
    const int firstRow = cy << shiftY, endRow = std::min(picture.Height, (cy + 1) << shiftY);
    for (int y = firstRow; y < endRow; ++y) {
      std::uint8_t* luma = picture.Planes[0] + static_cast<std::ptrdiff_t>(picture.Strides[0]) * y;
      for (int x = 0; x < picture.Width; ++x) {
        const int block = x >> shiftX;
        const std::uint8_t* levels = blockLevels_[block] + 3 * luma[x];
        luma[x] = levels[0];
        sums_[2 * block] += levels[1];
        sums_[2 * block + 1] += levels[2];
      }
    }
    const int rows = endRow - firstRow;
    const int fullShift = shiftX + shiftY, fullHalf = (1 << fullShift) >> 1;
    for (int cx = 0; cx < chromaWidth; ++cx) {
      const int count = (std::min(picture.Width, (cx + 1) << shiftX) - (cx << shiftX)) * rows;
      const auto mean = [&](int sum) {
        return static_cast<std::uint8_t>(count == 1 << fullShift ? (sum + fullHalf) >> fullShift
                                                                 : (sum + count / 2) / count);
      };
      u[cx] = mean(sums_[2 * cx]);
      v[cx] = mean(sums_[2 * cx + 1]);
    }
  }
}

}  // namespace kx
