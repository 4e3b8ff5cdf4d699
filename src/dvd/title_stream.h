#pragma once
// One reader of the plug-in: the title, chapters and streams of a TDVDParam
// as one seekable byte stream. Used by one thread at a time (an engine or
// player worker). Reads block while the disc is read.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dvddec/dvddec_api.h"

namespace kx {

class TitleStream {
 public:
  // Null when the plug-in refuses (it logs why); NotLoadedError before a load.
  // With the parameters of the last SetDVDParam (main thread, right after it),
  // or with `param` (any thread).
  static std::unique_ptr<TitleStream> Open(const std::string& drive);
  static std::unique_ptr<TitleStream> Open(const std::string& drive, const TDVDParam& param);
  ~TitleStream();
  TitleStream(const TitleStream&) = delete;
  TitleStream& operator=(const TitleStream&) = delete;

  // Bytes read, 0 at the end, DVDREADER_EIO when the disc went away.
  int Read(uint8_t* buffer, int size);
  // The new position, or DVDREADER_EINVAL.
  int64_t Seek(int64_t offset, int whence);
  int64_t Size() const;
  std::array<uint32_t, 16> Palette() const;  // 0x00RRGGBB
  int64_t BadSectors() const;
  std::vector<TDVDChapterMark> Chapters() const;
  // Its subpicture stream is there for the forced captions only ("Default").
  bool ForcedCaptionsOnly() const;
  // The record of its title: its streams and their languages.
  TDVDTitleInfo TitleInfo() const;
  // What it was opened with: opened again with it, it reads the same.
  const TDVDParam& Param() const { return param_; }

 private:
  TitleStream(DVDReader* reader, const TDVDParam& param) : reader_(reader), param_(param) {}
  DVDReader* reader_;
  TDVDParam param_;
};

}  // namespace kx
