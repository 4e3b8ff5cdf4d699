#pragma once
// The DVD plug-in's messages (libdvdread's among them) as lines of the main
// window's diagnostic log instead of the terminal. Main thread only.
class QPlainTextEdit;

namespace kx {

// Points the loaded plug-in's messages at `log`. A conversion or preview
// that opens a title points them at the engine's log sink again, so the
// disc opening calls this each time.
void SendPlugInMessagesTo(QPlainTextEdit* log);

}  // namespace kx
