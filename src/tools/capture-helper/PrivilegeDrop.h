#pragma once

// Gives up, for good, every privilege the helper came with: the file
// capability it was started with, a set-user-ID or set-group-ID owner, and
// root itself (the user nobody stands in for it). Afterwards the process can
// gain no privilege again and cannot be traced or dumped, so the capture it
// holds stays out of reach of the user who started it. Returns 0 or the errno
// of the step that failed.
int DropPrivileges();
