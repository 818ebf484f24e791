/*
 * Returns an empty QString on every call, whatever system is running.
 */
#include "platform/WindowsVersion.h"

QString GetWindowsVersionName()
{
    return {};
}
