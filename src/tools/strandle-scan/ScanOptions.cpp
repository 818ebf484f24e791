/*
 * Parses the scan command line in one pass, sorting each argument into a file, a flag, or an
 * option that takes the next argument as its value. It then checks the combinations in a fixed
 * order and reports the first one that fails. ScanUsage returns fixed help text that is not built
 * from the parser, so the two must be changed together by hand.
 */
#include "ScanOptions.h"

#include "convert/ConversionPresets.h"

// Returning false leaves options filled up to the bad argument; the caller gets only the error
// text. A repeated --download or --convert keeps the last value, while a second -i is an error.
bool ParseScanOptions(const std::vector<std::string>& arguments, ScanOptions& options, std::string& error)
{
    bool onlyFiles = false;
    bool interfaceGiven = false;
    for (size_t index = 0; index < arguments.size(); ++index) {
        const std::string& argument = arguments[index];
        // A file is anything after --, an empty argument, one that does not start with '-', or a
        // lone '-' for standard input. So -x is an unknown option, but after -- it is a file name.
        if (onlyFiles || argument.empty() || argument[0] != '-' || argument == "-") {
            options.files.push_back(argument);
        } else if (argument == "--") {
            onlyFiles = true;
        } else if (argument == "-i" || argument == "--interface") {
            // The value is only checked for being present and non-empty, so in -i --json the text
            // --json becomes the interface name.
            if (index + 1 == arguments.size() || arguments[index + 1].empty()) {
                error = "option " + argument + " needs an interface name or address";
                return false;
            }
            // A second -i fails even when it repeats the same interface.
            if (interfaceGiven) {
                error = "only one interface can be captured on";
                return false;
            }
            interfaceGiven = true;
            // ++index consumes the value, so the loop does not read it again as an argument.
            options.interface = arguments[++index];
        } else if (argument == "--download") {
            if (index + 1 == arguments.size() || arguments[index + 1].empty()) {
                error = "option --download needs a folder";
                return false;
            }
            options.downloadFolder = arguments[++index];
        } else if (argument == "--convert") {
            if (index + 1 == arguments.size() || arguments[index + 1].empty()) {
                error = "option --convert needs a format name (see --list-presets)";
                return false;
            }
            options.convertTo = arguments[++index];
        } else if (argument == "--list-presets") {
            options.listPresets = true;
        } else if (argument == "--driver") {
            options.driver = true;
        } else if (argument == "--json") {
            options.json = true;
        } else if (argument == "-h" || argument == "--help") {
            options.help = true;
        } else {
            error = "unknown option " + argument;
            return false;
        }
    }
    // Help and the preset list skip the combination checks, so --help works with no file given. An
    // unknown option anywhere on the line has already failed in the loop.
    if (options.help || options.listPresets)
        return true;
    // The order below decides the message: --convert without --download is reported before an
    // unknown format, so the format is only looked up when downloads are on.
    if (!options.convertTo.empty() && options.downloadFolder.empty()) {
        error = "--convert needs --download";
        return false;
    }
    if (!options.convertTo.empty() && !ConversionPresets::Find(QString::fromStdString(options.convertTo))) {
        error = "no format \"" + options.convertTo + "\"; --list-presets lists them";
        return false;
    }
    // Files and -i exclude each other, and --driver applies only to live capture.
    if (interfaceGiven && !options.files.empty()) {
        error = "capture files and -i cannot be used together";
        return false;
    }
    if (options.driver && !interfaceGiven) {
        error = "--driver needs -i";
        return false;
    }
    // With neither files nor -i, for example --json alone, there is nothing to scan.
    if (options.files.empty() && !interfaceGiven) {
        error = "no capture file or interface given";
        return false;
    }
    return true;
}

// This is plain text: nothing in it is checked against the parser or the download limits, so each
// change to the options must be mirrored here by hand.
std::string ScanUsage()
{
    return "Usage: strandle-scan [--json] [--download DIR [--convert FORMAT]] FILE...\n"
           "       strandle-scan -i IFACE|ADDRESS [--driver] [--json] [--download DIR [--convert FORMAT]]\n"
           "       strandle-scan --list-presets | --version\n"
           "\n"
           "Reads pcap and pcapng capture files and prints every media URL that\n"
           "Strandle would offer to download, one per line, in the order seen.\n"
           "A URL seen again shortly after is printed once, as in the program.\n"
           "\n"
           "Link types: Ethernet (802.1Q tags skipped), Linux cooked v1 and v2,\n"
           "raw IPv4 and BSD loopback. Frames that do not carry IPv4 are skipped.\n"
           "FILE may be - for standard input.\n"
           "\n"
           "With -i it captures live instead, on the interface of that name or\n"
           "the one that holds that IPv4 address, and prints URLs in the same way\n"
           "until interrupted (Ctrl-C, SIGINT or SIGTERM). It then prints one line\n"
           "on stderr: packets seen, URLs handed off and datagrams dropped by the\n"
           "kernel. Capturing needs root, or membership of group strandle-capture\n"
           "(sudo adduser USER strandle-capture, then log in again) while the capture\n"
           "helper beside this program holds the CAP_NET_RAW capability:\n"
           "  setcap cap_net_raw+ep /path/to/strandle-capture-helper\n"
           "\n"
           "Options:\n"
           "  -i IFACE|ADDRESS\n"
           "              capture live on this interface, by name (lo, eth0) or by\n"
           "              one of its IPv4 addresses\n"
           "  --driver    capture whole link-layer frames instead of the IPv4\n"
           "              datagrams; packets seen and dropped then count every\n"
           "              frame\n"
           "  --json      print one JSON object per URL instead: capture time (UTC),\n"
           "              source and destination address and port of the packet\n"
           "              that carried it, and the URL; live, the time the packet\n"
           "              was received (with --driver the addresses and ports are\n"
           "              read from Ethernet and loopback frames, and are empty\n"
           "              and 0 for other link types)\n"
           "  --download DIR\n"
           "              also save the files that Strandle would offer into DIR\n"
           "              (created when missing): each URL's size is asked first,\n"
           "              files under 200 KiB or of the size offered last are\n"
           "              skipped, at most five are saved at once and the rest\n"
           "              wait in order. Names are proposed as the program does;\n"
           "              an existing file gets a numbered name instead. One line\n"
           "              per file saved, failed or skipped goes to stderr. With\n"
           "              files it ends when the last transfer ends; live or\n"
           "              not, an interrupt cancels the running transfers (the\n"
           "              parts received stay)\n"
           "  --convert FORMAT\n"
           "              with --download, convert each saved file into DIR with\n"
           "              this format of the converter (the name exactly as\n"
           "              --list-presets prints it, in quotes), named after the\n"
           "              file with \"C\" and the format's extension added\n"
           "              (clipC.avi); the download is deleted once the conversion\n"
           "              has succeeded, and kept when it failed\n"
           "  --list-presets\n"
           "              print the converter's format list (with its two\n"
           "              separator lines) and exit\n"
           "  --version   print the version and exit (given alone)\n"
           "  -h, --help  show this text\n"
           "\n"
           "Exit status: 0 when every file was read to its end, 1 when a file was\n"
           "missing, unreadable or damaged (URLs found before the damage are still\n"
           "printed), 2 for a usage error or an unknown interface. Live: 0 when\n"
           "interrupted, 1 when capture failed or the interface went away.\n"
           "With --download, 1 also when a transfer or conversion failed or was\n"
           "cancelled, or a run over files was interrupted.\n";
}
