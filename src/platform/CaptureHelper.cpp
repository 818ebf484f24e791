/*
 * Opens a capture for a request, first directly through PacketRing and, only when the open step is
 * refused with EPERM or EACCES, through the helper program found beside the running executable.
 * Any other direct outcome, a ring or a different failure, is returned unchanged.
 */
#include "platform/CaptureHelper.h"

#include "packet/HelperCapture.h"
#include "packet/PacketRing.h"

#include <QCoreApplication>

#include <unistd.h>

#include <cerrno>

namespace {

bool IsPermissionError(int error)
{
    return error == EPERM || error == EACCES;
}

} // namespace

namespace CaptureHelper {

std::string HelperPath()
{
    if (QCoreApplication::instance() == nullptr)
        return {};
    return (QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(FileName)).toStdString();
}

Opened OpenWith(const CaptureRequest& request, const std::string& helperPath)
{
    PacketRing::Opened direct = PacketRing::Open(request);
    // A ring, a failure at a later step, or an error other than a permission error is passed on as
    // it is. Only a refused open falls through to the helper.
    if (direct.ring || direct.step != CaptureChannel::Step::Open || !IsPermissionError(direct.error))
        return {std::move(direct.ring), direct.error, direct.step};
    // Without the helper the answer stays the refusal of the direct way.
    if (helperPath.empty() || access(helperPath.c_str(), F_OK) != 0)
        return {nullptr, direct.error, direct.step};
    HelperCapture::Started started = HelperCapture::Start(helperPath, request);
    return {std::move(started.capture), started.error, started.step};
}

Opened Open(const CaptureRequest& request)
{
    return OpenWith(request, HelperPath());
}

} // namespace CaptureHelper
