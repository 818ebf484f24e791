// A stand-in for the transcoder that the conversion tests put under the name
// "avformat.dll". It writes its arguments, one per line, into the file named
// by its last argument (as a transcoder writes its output there), then plays
// the script in the file named after "-i", one directive per line:
//   out TEXT   writes TEXT to standard output in one write; \n, \r, \0 and \\ are escapes
//   sleep MS   waits MS milliseconds
//   exit N     ends with status N
// The script's end ends the program with status 0; so does a missing script.
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>

#include <unistd.h>

namespace {

std::string Unescape(std::string_view text)
{
    std::string bytes;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            bytes += text[i];
            continue;
        }
        switch (text[++i]) {
        case 'n': bytes += '\n'; break;
        case 'r': bytes += '\r'; break;
        case '0': bytes += '\0'; break;
        default: bytes += text[i]; break;
        }
    }
    return bytes;
}

void WriteAll(const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
        if (written <= 0)
            std::exit(70);
        done += static_cast<size_t>(written);
    }
}

void RecordArguments(int argc, char* argv[])
{
    std::ofstream record(argv[argc - 1], std::ios::binary);
    for (int i = 1; i < argc; ++i)
        record << argv[i] << '\n';
}

const char* ScriptPath(int argc, char* argv[])
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string_view(argv[i]) == "-i")
            return argv[i + 1];
    }
    return "";
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc < 2)
        return 64;
    RecordArguments(argc, argv);
    std::ifstream script(ScriptPath(argc, argv), std::ios::binary);
    std::string line;
    while (std::getline(script, line)) {
        const std::string_view directive(line);
        if (directive.starts_with("out "))
            WriteAll(Unescape(directive.substr(4)));
        else if (directive.starts_with("sleep "))
            std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(line.c_str() + 6)));
        else if (directive.starts_with("exit "))
            return std::atoi(line.c_str() + 5);
    }
    return 0;
}
