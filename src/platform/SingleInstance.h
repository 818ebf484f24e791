#pragma once

#include <QLockFile>
#include <QString>

// At most one copy of the program runs per user: the first holds a lock file
// in the user's runtime folder for as long as it lives (a lock left by a copy
// that died is taken over).
class SingleInstance {
public:
    SingleInstance();

    // True when this is the only copy; false when another one holds the lock.
    bool Acquire();

    // The user's runtime folder ($XDG_RUNTIME_DIR), or a folder of the user's
    // own under /tmp when that is not set.
    static QString RuntimeFolder();

private:
    QLockFile lock_;
};
