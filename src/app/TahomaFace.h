#pragma once

// The windows are laid out for Tahoma at 8 and 9 points: in a wider face
// their labels run under the fields beside them. Debian's fonts-wine package
// holds a face with Tahoma's metrics, but in a folder fontconfig does not
// search, so the program adds it itself when the desktop has no Tahoma.
// Needs the application object; does nothing after its first call.
void UseTahoma();
