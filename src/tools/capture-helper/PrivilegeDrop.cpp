/*
 * Turns the process into an unprivileged one in fixed steps, and each step returns 0 or an errno
 * that DropPrivileges passes straight back. The order is user and group IDs first, then every
 * capability set, then the no-new-privileges and non-dumpable flags. The first step that fails
 * stops the rest.
 */
#include "PrivilegeDrop.h"

#include <grp.h>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace {

constexpr uid_t NobodyUser = 65534;
constexpr gid_t NobodyGroup = 65534;

// Folds a call that reports 0 on success into 0 or the errno that call left.
int Outcome(long result)
{
    return result == 0 ? 0 : errno;
}

int BecomeUser(uid_t user, gid_t group)
{
    if (getuid() == 0 && setgroups(0, nullptr) != 0)
        return errno;
    // The group is set before the user, because once all three user IDs are unprivileged the group
    // could no longer be changed.
    if (setresgid(group, group, group) != 0)
        return errno;
    return Outcome(setresuid(user, user, user));
}

int ClearCapabilities()
{
    __user_cap_header_struct header {_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct none[_LINUX_CAPABILITY_U32S_3] = {};
    if (const int error = Outcome(syscall(SYS_capset, &header, none)))
        return error;
    if (const int error = Outcome(prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0)))
        return error;
    // Checked, not trusted: a capability left behind would be lent out.
    __user_cap_data_struct left[_LINUX_CAPABILITY_U32S_3] = {};
    if (syscall(SYS_capget, &header, left) != 0)
        return errno;
    for (const __user_cap_data_struct& word : left) {
        if (word.effective != 0 || word.permitted != 0 || word.inheritable != 0)
            return EPERM;
    }
    return 0;
}

} // namespace

int DropPrivileges()
{
    const bool root = getuid() == 0;
    if (const int error = BecomeUser(root ? NobodyUser : getuid(), root ? NobodyGroup : getgid()))
        return error;
    if (const int error = ClearCapabilities())
        return error;
    if (const int error = Outcome(prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0)))
        return error;
    return Outcome(prctl(PR_SET_DUMPABLE, 0, 0, 0, 0));
}
