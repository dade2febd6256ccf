#pragma once

class QString;
class QWidget;

namespace grendix {

// The window's fonts are named as designed ("Segoe UI", "Segoe UI Semibold", "MS Sans Serif");
// on Linux the nearest free faces stand in for them.
void RegisterFontSubstitutes();

// The family to ask for in place of DESIGNED: DESIGNED when it is installed or has no registered
// stand-in, else the first installed stand-in, which is the face Qt would pick for it anyway.
// Asking for it directly spares Qt a fontconfig fallback query per missing family and style.
QString InstalledFamily(const QString& designed);
// Gives every widget in WINDOW that has a font of its own the installed family for its font.
void UseInstalledFamilies(QWidget& window);

}  // namespace grendix
