#pragma once
// The per-picture marks of test disc titles made with "frame_code" and
// "sync_marks" (tests/fixtures/make_discs.py draws them; the layout here must
// match its FRAME_CODE_* and sync constants). The 16x16 source picture is
// scaled up, so each of its pixels is a block; bars around the picture
// (letterbox or pillarbox) are found and passed over. The picture's own grey
// must stay below the white of the marks (titles up to 30 s).
//   top row:    white, black, the frame number in 12 blocks (most significant
//               first, white = 1), black, white
//   bottom row: white in the first picture of every sync mark, else the
//               picture's own grey
struct AVFrame;

namespace kx::test {

// The frame number within the title, or -1 when the top row holds no code.
// Planar 8-bit YUV pictures only.
int FrameCodeOf(const AVFrame& picture);

// Whether the picture is the first of a sync mark.
bool HasSyncFlash(const AVFrame& picture);

}  // namespace kx::test
