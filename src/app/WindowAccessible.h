#pragma once

// Makes assistive technology see the program's windows as windows: the main
// window as a frame and an offer window as a dialog, so that a screen reader
// announces each by its name when it comes up. Plain widgets would pass for
// nameless panes. Once is enough; later calls do nothing.
void InstallWindowAccessible();
