/*
 * Checks two lookups of APIWinsock: ErrorText, which turns a socket error code into its message,
 * and CodeFromErrno, which turns an errno value into such a code. Each test walks a table of pairs
 * and compares the lookup's answer with the expected one, so covering a new mapping means adding a
 * row. Unknown codes must fall back to "Unknown Socket Error.", and errno values with no socket
 * meaning to 10107.
 */
#include "capture/APIWinsock.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

// One row: a code and the exact Latin-1 text ErrorText must return for it.
struct TextCase {
    int code;
    const char* text;
};

TEST(APIWinsock, EveryCodeHasItsText)
{
    // The trailing rows sit right beside listed codes (10009, 10059, 10108, 11005) and at 0 and
    // -1, so a lookup that answered for anything other than exact listed codes would fail here.
    const TextCase cases[] = {
        {10004, "Interrupted function call."},
        {10013, "Permission denied."},
        {10014, "Bad address."},
        {10022, "Invalid argument."},
        {10024, "Too many open files."},
        {10035, "Resource temporarily unavailable."},
        {10036, "Operation now in progress."},
        {10037, "Operation already in progress."},
        {10038, "Socket operation on nonsocket."},
        {10039, "Destination address required."},
        {10040, "Message too long."},
        {10041, "Protocol wrong type for socket."},
        {10042, "Bad protocol option."},
        {10043, "Protocol not supported."},
        {10044, "Socket type not supported."},
        {10045, "Operation not supported."},
        {10046, "Protocol family not supported."},
        {10047, "Address family not supported by protocol family."},
        {10048, "Address already in use."},
        {10049, "Cannot assign requested address."},
        {10050, "Network is down."},
        {10051, "Network is unreachable."},
        {10052, "Network dropped connection on reset."},
        {10053, "Software caused connection abort."},
        {10054, "Connection reset by peer."},
        {10055, "No buffer space available."},
        {10056, "Socket is already connected."},
        {10057, "Socket is not connected."},
        {10058, "Cannot send after socket shutdown."},
        {10060, "Connection timed out."},
        {10061, "Connection refused."},
        {10064, "Host is down."},
        {10065, "No route to host."},
        {10067, "Too many processes."},
        {10091, "Network subsystem is unavailable."},
        {10092, "Winsock.dll version out of range."},
        {10093, "Successful WSAStartup not yet performed."},
        {10101, "Graceful shutdown in progress."},
        {10107, "System call failure."},
        {10109, "Class type not found."},
        {11001, "Host not found."},
        {11002, "Nonauthoritative host not found."},
        {11003, "This is a nonrecoverable error."},
        {11004, "Valid name, no data record of requested type."},
        // Codes the table lacks, including neighbours of listed ones.
        {0, "Unknown Socket Error."},
        {-1, "Unknown Socket Error."},
        {10009, "Unknown Socket Error."},
        {10059, "Unknown Socket Error."},
        {10108, "Unknown Socket Error."},
        {11005, "Unknown Socket Error."},
    };
    for (const TextCase& c : cases) {
        // Tags each failure with the row's code, since one test checks every row and a bare
        // failure would not say which.
        SCOPED_TRACE(c.code);
        // The expected text is converted with fromLatin1 to compare as QString; punctuation,
        // including the final full stop, must match exactly.
        EXPECT_EQ(APIWinsock::ErrorText(c.code), QString::fromLatin1(c.text));
    }
}

// One row: an errno value and the code CodeFromErrno must give it.
struct ErrnoCase {
    int error;
    int code;
};

TEST(APIWinsock, ErrnoValuesMapToTheCodeOfTheSameMeaning)
{
    // Several errno values share one code, e.g. EACCES and EPERM both give 10013, and ENODEV,
    // ENXIO and EADDRNOTAVAIL all give 10049; zero maps to zero, so no error stays no error.
    const ErrnoCase cases[] = {
        {0, 0},
        {EINTR, 10004},
        {EACCES, 10013},
        {EPERM, 10013},
        {EFAULT, 10014},
        {EINVAL, 10022},
        {EMFILE, 10024},
        {ENFILE, 10024},
        {EAGAIN, 10035},
        {EINPROGRESS, 10036},
        {EALREADY, 10037},
        {ENOTSOCK, 10038},
        {EBADF, 10038},
        {EDESTADDRREQ, 10039},
        {EMSGSIZE, 10040},
        {EPROTOTYPE, 10041},
        {ENOPROTOOPT, 10042},
        {EPROTONOSUPPORT, 10043},
        {ESOCKTNOSUPPORT, 10044},
        {EOPNOTSUPP, 10045},
        {EPFNOSUPPORT, 10046},
        {EAFNOSUPPORT, 10047},
        {EADDRINUSE, 10048},
        {EADDRNOTAVAIL, 10049},
        {ENODEV, 10049},
        {ENXIO, 10049},
        {ENETDOWN, 10050},
        {ENETUNREACH, 10051},
        {ENETRESET, 10052},
        {ECONNABORTED, 10053},
        {ECONNRESET, 10054},
        {ENOBUFS, 10055},
        {ENOMEM, 10055},
        {EISCONN, 10056},
        {ENOTCONN, 10057},
        {ESHUTDOWN, 10058},
        {ETIMEDOUT, 10060},
        {ECONNREFUSED, 10061},
        {EHOSTDOWN, 10064},
        {EHOSTUNREACH, 10065},
        // No socket meaning: reported as a failed system call.
        {EIO, 10107},
        {ENOENT, 10107},
    };
    for (const ErrnoCase& c : cases) {
        // The trace prints the errno value as this platform defines it, since errno numbers are
        // not the same on every system.
        SCOPED_TRACE(c.error);
        EXPECT_EQ(APIWinsock::CodeFromErrno(c.error), c.code);
    }
}

} // namespace
