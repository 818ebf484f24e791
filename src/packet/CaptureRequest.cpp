/*
 * Converts a capture request to the helper's command line and back. Both functions use the same
 * option spellings, so a request with a non-empty interface comes back unchanged.
 */
#include "packet/CaptureRequest.h"

namespace {

constexpr const char* DatagramsOption = "--datagrams";
constexpr const char* FramesOption = "--frames";

} // namespace

std::vector<std::string> CaptureRequest::Arguments() const
{
    return {kind == Kind::Frames ? FramesOption : DatagramsOption, interface};
}

std::optional<CaptureRequest> CaptureRequest::FromArguments(const std::vector<std::string>& arguments)
{
    if (arguments.size() != 2 || arguments[1].empty())
        return std::nullopt;
    CaptureRequest request;
    request.interface = arguments[1];
    // Kind starts as Datagrams, so only the frames option needs to change it.
    if (arguments[0] == FramesOption)
        request.kind = Kind::Frames;
    else if (arguments[0] != DatagramsOption)
        return std::nullopt;
    return request;
}
