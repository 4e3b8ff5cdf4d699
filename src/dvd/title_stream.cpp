/*
 * Wraps one plug-in reader handle. Open gets the handle from DVDPlugIn::OpenReader and keeps the
 * parameters it used. Every other method passes the handle to the matching bound call from
 * DVDPlugIn::Readers(), and the destructor closes it.
 */
#include "dvd/title_stream.h"

#include "dvd/dvd_plug_in.h"

namespace kx {

// Takes the parameters of the last SetDVDParam, so Param() records what this reader was opened
// with.
std::unique_ptr<TitleStream> TitleStream::Open(const std::string& drive) {
  return Open(drive, DVDPlugIn::LastDVDParam());
}

std::unique_ptr<TitleStream> TitleStream::Open(const std::string& drive, const TDVDParam& param) {
  DVDReader* reader = DVDPlugIn::OpenReader(drive, param);
  // Uses new, not make_unique, because the constructor is private. A null reader yields no stream,
  // so reader_ is never null.
  return reader ? std::unique_ptr<TitleStream>(new TitleStream(reader, param)) : nullptr;
}

// The plug-in is never unloaded after a successful load, so the bound calls
// outlive every stream.
TitleStream::~TitleStream() { DVDPlugIn::Readers().close(reader_); }

int TitleStream::Read(uint8_t* buffer, int size) { return DVDPlugIn::Readers().read(reader_, buffer, size); }

int64_t TitleStream::Seek(int64_t offset, int whence) { return DVDPlugIn::Readers().seek(reader_, offset, whence); }

int64_t TitleStream::Size() const { return DVDPlugIn::Readers().size(reader_); }

// Zero-filled first, so entries the plug-in leaves alone read as 0.
std::array<uint32_t, 16> TitleStream::Palette() const {
  std::array<uint32_t, 16> palette{};
  DVDPlugIn::Readers().palette(reader_, palette.data());
  return palette;
}

// The first call, with no buffer, returns the count. The second fills the vector, and its return
// value trims the vector in case it reports fewer marks.
std::vector<TDVDChapterMark> TitleStream::Chapters() const {
  std::vector<TDVDChapterMark> marks(DVDPlugIn::Readers().chapters(reader_, nullptr, 0));
  marks.resize(DVDPlugIn::Readers().chapters(reader_, marks.data(), static_cast<int>(marks.size())));
  return marks;
}

bool TitleStream::ForcedCaptionsOnly() const { return DVDPlugIn::Readers().forcedCaptionsOnly(reader_) != 0; }

// Starts zeroed, so fields the plug-in does not set read as 0.
TDVDTitleInfo TitleStream::TitleInfo() const {
  TDVDTitleInfo info{};
  DVDPlugIn::Readers().titleInfo(reader_, &info);
  return info;
}

int64_t TitleStream::BadSectors() const { return DVDPlugIn::Readers().badSectors(reader_); }

}  // namespace kx
