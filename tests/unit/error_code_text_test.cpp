// The engine's texts for FFmpeg's error codes: its own wording for the common
// file errors, whichever of FFmpeg's codes of the same meaning arrives.
#include <cerrno>

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/error.h>
}

#include "engine/support/ffmpeg_exception.h"

namespace kx {
namespace {

struct CodeCase {
  int code;
  const char* text;
};

class ErrorCodeTextTest : public testing::TestWithParam<CodeCase> {};

TEST_P(ErrorCodeTextTest, ReadsAsTheEngineWordsIt) { EXPECT_EQ(ErrorCodeText(GetParam().code), GetParam().text); }

INSTANTIATE_TEST_SUITE_P(
    Codes, ErrorCodeTextTest,
    testing::Values(CodeCase{AVERROR(ENOENT), "No such file or directory"}, CodeCase{AVERROR(EIO), "I/O error"},
                    CodeCase{AVERROR(ENOMEM), "Not enough memory"},
                    CodeCase{AVERROR(EINVAL), "Invalid data found when processing input"},
                    CodeCase{AVERROR_INVALIDDATA, "Invalid data found when processing input"},
                    CodeCase{AVERROR_EOF, "End of file"}, CodeCase{AVERROR(EPIPE), "End of file"},
                    CodeCase{AVERROR(EDOM), "Number syntax expected in filename"},
                    CodeCase{AVERROR_DEMUXER_NOT_FOUND, "Unknown format"},
                    CodeCase{AVERROR_PROTOCOL_NOT_FOUND, "Unsupported network protocol"},
                    CodeCase{AVERROR_PATCHWELCOME, "Not yet implemented in FFmpeg"},
                    // Outside the engine's own list: FFmpeg's words, never a bare number.
                    CodeCase{AVERROR(EACCES), "Permission denied"}, CodeCase{-123456, "Error number -123456 occurred"}));

TEST(AvErrorText, NamesTheOperationFirst) {
  EXPECT_EQ(AvErrorText("title.vob", AVERROR(EIO)), "title.vob: I/O error");
}

}  // namespace
}  // namespace kx
