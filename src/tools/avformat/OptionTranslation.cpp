#include "OptionTranslation.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <string_view>

namespace {

// Option words that take a value; any other word stands alone.
constexpr std::array<std::string_view, 18> kValueOptions = {
    "-b",      "-r", "-s",      "-vcodec", "-vtag",   "-aspect", "-bt", "-f",  "-target",
    "-bufsize", "-g", "-qscale", "-maxrate", "-acodec", "-atag",   "-ab", "-ar", "-ac",
};

bool takesValue(std::string_view word)
{
    return std::find(kValueOptions.begin(), kValueOptions.end(), word) != kValueOptions.end();
}

struct Option {
    std::string name;
    std::string value;
    bool hasValue = false;
};

// Empty words go first, so that an option's value is the next word that is
// there, never an empty one.
std::vector<Option> groupOptions(const std::vector<std::string>& allWords)
{
    std::vector<std::string> words;
    std::copy_if(allWords.begin(), allWords.end(), std::back_inserter(words),
                 [](const std::string& word) { return !word.empty(); });
    std::vector<Option> options;
    for (std::size_t i = 0; i < words.size(); ++i) {
        Option option{words[i], {}, false};
        if (takesValue(option.name) && i + 1 < words.size()) {
            option.value = words[++i];
            option.hasValue = true;
        }
        options.push_back(std::move(option));
    }
    return options;
}

// Encoders and formats ffmpeg dropped, and the single-word options whose
// meaning moved to a stream-specific form.
void translate(Option& option)
{
    if (option.name == "-acodec" && (option.value == "libfaac" || option.value == "libamr_nb"))
        option.value = "aac";
    else if (option.name == "-f" && option.value == "aac")
        option.value = "adts";
    else if (option.name == "-b")
        option.name = "-b:v";
    else if (option.name == "-qscale")
        option.name = "-q:v";
    else if (option.name == "-sameq")
        option = {"-q:v", "1", true};
    else if (option.name == "-deinterlace")
        option = {"-vf", "yadif", true};
}

bool has(const std::vector<Option>& options, std::string_view name, std::string_view value = {})
{
    return std::any_of(options.begin(), options.end(), [&](const Option& option) {
        return option.name == name && (value.empty() || option.value == value);
    });
}

// libx264 ignores a maximum rate without a buffer size; the buffer then
// holds one second at that rate.
void addX264BufferSize(std::vector<Option>& options)
{
    if (!has(options, "-vcodec", "libx264") || has(options, "-bufsize"))
        return;
    const auto maxRate = std::find_if(options.begin(), options.end(),
                                      [](const Option& option) { return option.name == "-maxrate" && option.hasValue; });
    if (maxRate != options.end())
        options.insert(std::next(maxRate), Option{"-bufsize", maxRate->value, true});
}

} // namespace

std::vector<std::string> translateOptions(const std::vector<std::string>& words)
{
    std::vector<Option> options = groupOptions(words);
    for (Option& option : options)
        translate(option);
    addX264BufferSize(options);

    std::vector<std::string> translated;
    for (const Option& option : options) {
        translated.push_back(option.name);
        if (option.hasValue)
            translated.push_back(option.value);
    }
    return translated;
}
