#pragma once
// How the crop dialog's margins in preview pixels become even margins in
// source pixels. No Qt.
namespace kx {

// A view margin of `viewMargin` preview pixels across a picture area of
// `viewLength` pixels that shows `sourceLength` source pixels: scaled,
// rounded to nearest (halves to even), then made even by dropping one.
// 0 when the view has no length.
int SourceMargin(int viewMargin, int sourceLength, int viewLength);

// The preview margin that shows a margin of `sourceMargin` source pixels:
// rounded up, so the margin's last source row is inside it. 0 when the
// source has no length.
int ViewMargin(int sourceMargin, int sourceLength, int viewLength);

}  // namespace kx
