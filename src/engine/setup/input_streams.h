#pragma once
// Steps of opening an input that choose what is read and how it is decoded:
// forced decoders, the program kept, the frame-rate note. Set-up thread.
extern "C" {
#include <libavformat/avformat.h>
}

#include "engine/options/generic_options.h"
#include "engine/options/pending_settings.h"

namespace kx {

// Before the input is opened: the decoders that the pending codec names
// choose (the PGMYUV decoder in pgmyuv mode) are forced onto `ctx`, so the
// stream-information pass and the run both use them. Raises the codec-by-name
// texts ("Unknown decoder 'x'", ...).
void ForceDecoders(AVFormatContext& ctx, const TPendingSettings& settings, const TGenericOptions& generic);
// The same with the decoders given (null: none forced for that media type),
// as when an input is opened again.
void UseDecoders(AVFormatContext& ctx, const AVCodec* video, const AVCodec* audio, const AVCodec* subtitle);

// The decoder for a stream of `ctx`: the forced one of its media type, else
// the one for its codec id (null when there is none).
const AVCodec* InputDecoder(const AVFormatContext& ctx, const AVCodecParameters& par);

// Keeps the streams of the program with id `programId` and discards every
// other stream and program. Raises "Specified program id not found".
void KeepProgram(AVFormatContext& ctx, int programId);

// The info line when a video stream's codec frame rate (its average rate)
// differs from the container's (its real base rate).
void NoteFrameRateDifference(const AVStream& stream);

}  // namespace kx
