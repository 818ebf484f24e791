#include "StreamCommand.h"

#include <algorithm>
#include <cctype>

namespace {

constexpr const char* kFetchWord = "--stream";
constexpr const char* kProbeWord = "--probe";
constexpr const char* kRefererWord = "--referer";
constexpr const char* kUserAgentWord = "--user-agent";

// A longer header value is no browser's.
constexpr std::size_t kLongestValue = 8192;
constexpr std::size_t kLongestUrl = 65536;

// HLS and DASH over the web: the manifest, its segments and keys by http or
// https (tls over tcp), AES-128 segments through crypto. Nothing that reads
// this machine (file, pipe) or reaches elsewhere.
constexpr const char* kProtocols = "http,https,tls,tcp,crypto";
// The manifest readers and the containers their segments come in.
constexpr const char* kFormats = "hls,dash,mpegts,mov,aac,mp3,ac3,eac3,webvtt,matroska";
constexpr const char* kSystemCertificates = "/etc/ssl/certs/ca-certificates.crt";
// A server that sends nothing for a minute has gone, as for a download.
constexpr const char* kSilenceLimitMicroseconds = "60000000";

// prefix is in lower case.
bool startsWithNoCase(const std::string& text, const std::string& prefix)
{
    if (text.size() < prefix.size())
        return false;
    return std::equal(prefix.begin(), prefix.end(), text.begin(), [](char wanted, char given) {
        return std::tolower(static_cast<unsigned char>(given)) == wanted;
    });
}

bool isHttps(const std::string& url)
{
    return startsWithNoCase(url, "https://");
}

// Control characters would end a request line or header early; a blank
// would split the address.
bool hasControlOrBlank(const std::string& text, bool blanksAllowed)
{
    return std::any_of(text.begin(), text.end(), [blanksAllowed](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7f || (!blanksAllowed && byte == ' ');
    });
}

std::string checkUrl(const std::string& url)
{
    const bool http = startsWithNoCase(url, "http://");
    if (!http && !isHttps(url))
        return "refused address: only http:// and https:// streams are read";
    if (url.size() == (http ? 7 : 8) || url.size() > kLongestUrl)
        return "refused address: it names no host or is too long";
    if (hasControlOrBlank(url, false))
        return "refused address: it holds a blank or a control character";
    return {};
}

std::string checkValue(const std::string& name, const std::string& value)
{
    if (value.size() > kLongestValue || hasControlOrBlank(value, true))
        return "refused " + name + ": too long, or it holds a control character";
    return {};
}

} // namespace

bool isStreamCommand(const std::vector<std::string>& arguments)
{
    return !arguments.empty() && (arguments[0] == kFetchWord || arguments[0] == kProbeWord);
}

std::optional<StreamCommand> parseStreamCommand(const std::vector<std::string>& arguments, std::string& error)
{
    if (!isStreamCommand(arguments)) {
        error = "not a stream command";
        return std::nullopt;
    }
    StreamCommand command;
    command.mode = arguments[0] == kFetchWord ? StreamCommand::Mode::Fetch : StreamCommand::Mode::Probe;
    std::size_t next = 1;
    while (next + 1 < arguments.size() && (arguments[next] == kRefererWord || arguments[next] == kUserAgentWord)) {
        (arguments[next] == kRefererWord ? command.referer : command.userAgent) = arguments[next + 1];
        next += 2;
    }
    const std::size_t operands = command.mode == StreamCommand::Mode::Fetch ? 2 : 1;
    if (arguments.size() - next != operands) {
        error = "usage: avformat.dll --stream|--probe [--referer TEXT] [--user-agent TEXT] URL"
                + std::string(operands == 2 ? " DESTINATION" : "");
        return std::nullopt;
    }
    command.url = arguments[next];
    if (operands == 2)
        command.destination = arguments[next + 1];
    for (const std::string& problem : {checkUrl(command.url), checkValue("referer", command.referer),
                                       checkValue("user agent", command.userAgent)}) {
        if (!problem.empty()) {
            error = problem;
            return std::nullopt;
        }
    }
    if (operands == 2 && command.destination.empty()) {
        error = "no destination file";
        return std::nullopt;
    }
    // A scheme may be written in any case; ffmpeg knows its protocols by
    // their lower-case names only.
    const std::size_t scheme = command.url.find(':');
    std::transform(command.url.begin(), command.url.begin() + std::ptrdiff_t(scheme), command.url.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return command;
}

// The TLS options are only known to the https reader: ffmpeg refuses them
// for an http address. Their verification is off in ffmpeg unless asked for.
std::vector<std::string> streamArguments(const StreamCommand& command)
{
    const bool fetch = command.mode == StreamCommand::Mode::Fetch;
    std::vector<std::string> arguments;
    if (fetch)
        arguments.push_back("-nostdin");
    for (const char* word : {"-hide_banner", "-loglevel", "level+info", "-protocol_whitelist", kProtocols,
                             "-format_whitelist", kFormats, "-rw_timeout", kSilenceLimitMicroseconds})
        arguments.emplace_back(word);
    if (isHttps(command.url))
        for (const char* word : {"-tls_verify", "1", "-ca_file", kSystemCertificates})
            arguments.emplace_back(word);
    if (!command.referer.empty())
        arguments.insert(arguments.end(), {"-referer", command.referer});
    if (!command.userAgent.empty())
        arguments.insert(arguments.end(), {"-user_agent", command.userAgent});
    arguments.insert(arguments.end(), {"-i", command.url});
    if (!fetch)
        return arguments;
    // One picture and one sound track, copied as they are; subtitles and data
    // tracks have no place in an MP4 without being converted. The MP4 writer
    // adds the filter that AAC from a transport stream needs.
    for (const char* word : {"-sn", "-dn", "-c", "copy", "-f", "mp4", "-y"})
        arguments.emplace_back(word);
    arguments.push_back("file:" + command.destination);
    return arguments;
}
