/*
 * Translates between error numbers and their texts using two constant tables, each searched front
 * to back on every call. ErrorText looks a Winsock number up in the text table. CodeFromErrno
 * looks an errno value up in the errno table and yields a Winsock number. Every Winsock number the
 * errno table can yield, plus the fallback WSASYSCALLFAILURE, has a row in the text table, so
 * ErrorText(CodeFromErrno(e)) finds a real text for any nonzero e.
 */
#include "capture/APIWinsock.h"

#include <cerrno>

namespace APIWinsock {

namespace {

// One row of the text table: a Winsock number and the literal that describes it, held as a plain
// pointer so the table can be constexpr.
struct ErrorEntry {
    int code;
    const char* text;
};

constexpr ErrorEntry errorTexts[] = {
    {WSAEINTR, "Interrupted function call."},
    {WSAEACCES, "Permission denied."},
    {WSAEFAULT, "Bad address."},
    {WSAEINVAL, "Invalid argument."},
    {WSAEMFILE, "Too many open files."},
    {WSAEWOULDBLOCK, "Resource temporarily unavailable."},
    {WSAEINPROGRESS, "Operation now in progress."},
    {WSAEALREADY, "Operation already in progress."},
    {WSAENOTSOCK, "Socket operation on nonsocket."},
    {WSAEDESTADDRREQ, "Destination address required."},
    {WSAEMSGSIZE, "Message too long."},
    {WSAEPROTOTYPE, "Protocol wrong type for socket."},
    {WSAENOPROTOOPT, "Bad protocol option."},
    {WSAEPROTONOSUPPORT, "Protocol not supported."},
    {WSAESOCKTNOSUPPORT, "Socket type not supported."},
    {WSAEOPNOTSUPP, "Operation not supported."},
    {WSAEPFNOSUPPORT, "Protocol family not supported."},
    {WSAEAFNOSUPPORT, "Address family not supported by protocol family."},
    {WSAEADDRINUSE, "Address already in use."},
    {WSAEADDRNOTAVAIL, "Cannot assign requested address."},
    {WSAENETDOWN, "Network is down."},
    {WSAENETUNREACH, "Network is unreachable."},
    {WSAENETRESET, "Network dropped connection on reset."},
    {WSAECONNABORTED, "Software caused connection abort."},
    {WSAECONNRESET, "Connection reset by peer."},
    {WSAENOBUFS, "No buffer space available."},
    {WSAEISCONN, "Socket is already connected."},
    {WSAENOTCONN, "Socket is not connected."},
    {WSAESHUTDOWN, "Cannot send after socket shutdown."},
    {WSAETIMEDOUT, "Connection timed out."},
    {WSAECONNREFUSED, "Connection refused."},
    {WSAEHOSTDOWN, "Host is down."},
    {WSAEHOSTUNREACH, "No route to host."},
    {WSAEPROCLIM, "Too many processes."},
    {WSASYSNOTREADY, "Network subsystem is unavailable."},
    {WSAVERNOTSUPPORTED, "Winsock.dll version out of range."},
    {WSANOTINITIALISED, "Successful WSAStartup not yet performed."},
    {WSAEDISCON, "Graceful shutdown in progress."},
    {WSASYSCALLFAILURE, "System call failure."},
    {WSATYPE_NOT_FOUND, "Class type not found."},
    {WSAHOST_NOT_FOUND, "Host not found."},
    {WSATRY_AGAIN, "Nonauthoritative host not found."},
    {WSANO_RECOVERY, "This is a nonrecoverable error."},
    {WSANO_DATA, "Valid name, no data record of requested type."},
};

// One row of the errno table. Only the errno column is searched, so the same Winsock number may
// appear in several rows.
struct ErrnoEntry {
    int error;
    int code;
};

// Where Linux has several errno values for one Winsock meaning, each maps to
// it: an invalid descriptor is what Winsock reports as an operation on a
// nonsocket, and a missing or vanished interface is, as for a bind to an
// address the machine does not hold, an address that cannot be assigned.
constexpr ErrnoEntry errnoCodes[] = {
    {EINTR, WSAEINTR},
    {EACCES, WSAEACCES},
    {EPERM, WSAEACCES},
    {EFAULT, WSAEFAULT},
    {EINVAL, WSAEINVAL},
    {EMFILE, WSAEMFILE},
    {ENFILE, WSAEMFILE},
    {EAGAIN, WSAEWOULDBLOCK},
    {EINPROGRESS, WSAEINPROGRESS},
    {EALREADY, WSAEALREADY},
    {ENOTSOCK, WSAENOTSOCK},
    {EBADF, WSAENOTSOCK},
    {EDESTADDRREQ, WSAEDESTADDRREQ},
    {EMSGSIZE, WSAEMSGSIZE},
    {EPROTOTYPE, WSAEPROTOTYPE},
    {ENOPROTOOPT, WSAENOPROTOOPT},
    {EPROTONOSUPPORT, WSAEPROTONOSUPPORT},
    {ESOCKTNOSUPPORT, WSAESOCKTNOSUPPORT},
    {EOPNOTSUPP, WSAEOPNOTSUPP},
    {EPFNOSUPPORT, WSAEPFNOSUPPORT},
    {EAFNOSUPPORT, WSAEAFNOSUPPORT},
    {EADDRINUSE, WSAEADDRINUSE},
    {EADDRNOTAVAIL, WSAEADDRNOTAVAIL},
    {ENODEV, WSAEADDRNOTAVAIL},
    {ENXIO, WSAEADDRNOTAVAIL},
    {ENETDOWN, WSAENETDOWN},
    {ENETUNREACH, WSAENETUNREACH},
    {ENETRESET, WSAENETRESET},
    {ECONNABORTED, WSAECONNABORTED},
    {ECONNRESET, WSAECONNRESET},
    {ENOBUFS, WSAENOBUFS},
    {ENOMEM, WSAENOBUFS},
    {EISCONN, WSAEISCONN},
    {ENOTCONN, WSAENOTCONN},
    {ESHUTDOWN, WSAESHUTDOWN},
    {ETIMEDOUT, WSAETIMEDOUT},
    {ECONNREFUSED, WSAECONNREFUSED},
    {EHOSTDOWN, WSAEHOSTDOWN},
    {EHOSTUNREACH, WSAEHOSTUNREACH},
};

} // namespace

QString ErrorText(int code)
{
    // A linear scan over the 44 rows, where the first row with the number wins. For example, 10061
    // matches WSAECONNREFUSED and returns "Connection refused.", while 10062 matches no row and
    // falls through to the fixed text below.
    for (const ErrorEntry& entry : errorTexts) {
        if (entry.code == code)
            return QString::fromLatin1(entry.text);
    }
    return QStringLiteral("Unknown Socket Error.");
}

int CodeFromErrno(int error)
{
    // Zero passes through as zero, so a call that succeeded is not turned into WSASYSCALLFAILURE
    // by the fallback below.
    if (error == 0)
        return 0;
    // For example, EBADF matches its row and yields WSAENOTSOCK, 10038, which ErrorText shows as
    // "Socket operation on nonsocket."
    for (const ErrnoEntry& entry : errnoCodes) {
        if (entry.error == error)
            return entry.code;
    }
    // Any other nonzero errno, one with no row here, lands on 10107, "System call failure."
    return WSASYSCALLFAILURE;
}

} // namespace APIWinsock
