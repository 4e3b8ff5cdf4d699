#pragma once
// A decoded picture seen as the planar picture of the picture hook.
extern "C" {
#include <libavutil/frame.h>
}

#include "engine/component/picture_hook.h"

namespace kx {

// Fills `planar` with the (writable) picture's planes and geometry; false
// for a picture that is not 8-bit planar YUV with three planes.
bool PlanarPictureOf(AVFrame& picture, TPlanarPicture& planar);

}  // namespace kx
