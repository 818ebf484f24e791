#pragma once

#include <QString>

// The short name of the running Windows version ("XP", "Vista", ...). This
// system is not Windows, so the name is always the empty text, and nothing
// that compares it with "vista" takes the Vista path.
QString GetWindowsVersionName();
