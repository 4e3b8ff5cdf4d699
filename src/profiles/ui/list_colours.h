#pragma once
// Colours of the owner-drawn lists of the profile windows (the picker's rows,
// the settings dialog's parameter lists) and of the fields beside them.
#include <QColor>

namespace kx {

// The profile picker's list and field, and the main window's output folder field.
inline const QColor kFieldBackground(246, 247, 248);
inline const QColor kListSelectedFill(185, 204, 236);
inline const QColor kListSelectedFrame(122, 160, 218);

}  // namespace kx
