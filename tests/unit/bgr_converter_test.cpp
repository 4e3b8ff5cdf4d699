// Pictures of every small size to bitmaps and back. The scalers' SIMD code
// writes whole blocks of pixels; a bitmap without room for that was
// overrun at widths below 16 (an AddressSanitizer build of this test or
// valgrind shows it; a plain build checks the pixels).
#include "engine/stages/bgr_converter.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/stages/picture_pool.h"

namespace kx {
namespace {

class BgrConverterTest : public ::testing::TestWithParam<int> {};

TEST_P(BgrConverterTest, SmallPicturesConvertInsideTheirBuffers) {
  const int width = GetParam(), height = 3;
  TPicturePool pool;
  AVFrame* picture = av_frame_alloc();
  pool.Get(*picture, width, height, AV_PIX_FMT_YUV420P);
  // Grey 150 in studio range: Y 150, no colour; whole lines, as decoders fill them.
  std::fill_n(picture->data[0], picture->linesize[0] * height, 150);
  for (int plane : {1, 2}) std::fill_n(picture->data[plane], picture->linesize[plane] * ((height + 1) / 2), 128);

  TBgrConverter converter;
  TBitmap bitmap;
  ASSERT_TRUE(converter.ToBitmap(*picture, bitmap));
  ASSERT_EQ(bitmap.Width, width);
  ASSERT_EQ(bitmap.Height, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width * 3; ++x) EXPECT_NEAR(bitmap.Row(y)[x], 156, 3) << x << "," << y;

  AVFrame* back = av_frame_alloc();
  pool.Get(*back, width, height, AV_PIX_FMT_YUV420P);
  ASSERT_TRUE(converter.FromBitmap(bitmap, *back));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) EXPECT_NEAR(back->data[0][y * back->linesize[0] + x], 150, 3) << x << "," << y;
  av_frame_free(&back);
  av_frame_free(&picture);
}

INSTANTIATE_TEST_SUITE_P(Widths, BgrConverterTest, ::testing::Values(1, 2, 4, 6, 8, 14, 15, 16, 17, 30, 33, 66));

}  // namespace
}  // namespace kx
