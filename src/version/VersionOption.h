#pragma once

// --version as every program answers it: "NAME VERSION" on stdout, exit 0,
// before anything else is done (no display, lock, capture or privilege).
namespace VersionOption {

// True when --version is the only argument. The capture helper and the
// transcoder adapter take command lines that programs write, whose words
// may be anything (an interface may be called --version); alone it is
// never one of those.
bool IsOnlyArgument(int argc, const char* const argv[]);

// Writes "program VERSION" and a newline on stdout. The exit status to end
// with: 0, or 1 when stdout could not take it.
int Print(const char* program);

} // namespace VersionOption
