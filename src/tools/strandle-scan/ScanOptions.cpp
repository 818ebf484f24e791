#include "ScanOptions.h"

bool ParseScanOptions(const std::vector<std::string>& arguments, ScanOptions& options, std::string& error)
{
    bool onlyFiles = false;
    for (const std::string& argument : arguments) {
        if (onlyFiles || argument.empty() || argument[0] != '-' || argument == "-") {
            options.files.push_back(argument);
        } else if (argument == "--") {
            onlyFiles = true;
        } else if (argument == "--json") {
            options.json = true;
        } else if (argument == "-h" || argument == "--help") {
            options.help = true;
        } else {
            error = "unknown option " + argument;
            return false;
        }
    }
    if (options.files.empty() && !options.help) {
        error = "no capture file given";
        return false;
    }
    return true;
}

std::string ScanUsage()
{
    return "Usage: strandle-scan [--json] FILE...\n"
           "\n"
           "Reads pcap and pcapng capture files and prints every media URL that\n"
           "Strandle would offer to download, one per line, in the order seen.\n"
           "A URL seen again shortly after is printed once, as in the program.\n"
           "\n"
           "Link types: Ethernet (802.1Q tags skipped), Linux cooked v1 and v2,\n"
           "raw IPv4 and BSD loopback. Frames that do not carry IPv4 are skipped.\n"
           "FILE may be - for standard input.\n"
           "\n"
           "Options:\n"
           "  --json      print one JSON object per URL instead: capture time (UTC),\n"
           "              source and destination address and port of the packet\n"
           "              that carried it, and the URL\n"
           "  -h, --help  show this text\n"
           "\n"
           "Exit status: 0 when every file was read to its end, 1 when a file was\n"
           "missing, unreadable or damaged (URLs found before the damage are still\n"
           "printed), 2 for a usage error.\n";
}
