#pragma once
// The decoder's share in keeping up with the display. While the display
// keeps finding pictures late, the decoder leaves some out before they are
// converted, hooked and queued; once it gets ahead again it delivers every
// picture. The skip factor is how many decoded pictures make one delivered:
// each late picture raises it by 5 %, a full picture queue lowers it by 5 %
// (to no less than 0.95, where every picture is delivered). A flush (a seek)
// starts afresh.
#include <mutex>

namespace kx {

class TFrameSkip {
 public:
  // Display thread: a picture was shown when the one after it was due already.
  void Late();
  // Video decoding thread: the picture queue was full, the decoder is ahead.
  void Ahead();
  // Video decoding thread, once for each decoded picture: false leaves it out.
  bool Deliver();
  // Video decoding thread.
  void Reset();

 private:
  std::mutex mutex_;
  double factor_ = 1;
  double counter_ = 0;  // decoded pictures not yet paid for by a delivered one
};

}  // namespace kx
