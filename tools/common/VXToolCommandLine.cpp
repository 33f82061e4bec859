/*
 * Sorts a tool's arguments into options and plain words and answers lookups from what it kept.
 * Parse has to run first, since until then Value finds nothing and returns its fallback. Wrong
 * input goes through Refuse, whose status Parse hands back for main to return.
 */
#include "tools/common/VXToolCommandLine.h"

#include <charconv>
#include <cstdio>
#include <fstream>
#include <iterator>

VXToolCommandLine::VXToolCommandLine(std::string program, std::string usage,
                                     std::initializer_list<VXToolOption> options)
    : program_(std::move(program)), usage_(std::move(usage)), options_(options) {
    // Both --help and Refuse print the usage as it stands, so the closing line break is ensured
    // once here.
    if (usage_.empty() || usage_.back() != '\n')
        usage_ += '\n';
}

const VXToolOption* VXToolCommandLine::Find(const std::string& name) const {
    for (const VXToolOption& o : options_)
        if (name == o.name)
            return &o;
    return nullptr;
}

int VXToolCommandLine::Parse(int argc, char** argv, size_t minWords, size_t maxWords) {
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        // A lone "-" is a word (a name some tools read as standard input).
        if (optionsEnded || word.size() < 2 || word[0] != '-') {
            words_.push_back(word);
            continue;
        }
        if (word == "--") {
            optionsEnded = true;
            continue;
        }
        if (word == "--help" || word == "-h") {
            std::fputs(usage_.c_str(), stdout);
            return 0;
        }
        const VXToolOption* option = Find(word);
        if (!option)
            return Refuse("unknown option '" + word + "'");
        if (!option->takesValue) {
            // Indexing the map creates an entry with an empty value, which is enough for Has to
            // find the flag.
            given_[word];
            continue;
        }
        if (i + 1 >= argc)
            return Refuse(word + " needs a value");
        // The next word is taken whatever it looks like, even if it starts with "-". Stepping i
        // past it keeps it out of the plain words.
        given_[word] = argv[++i];
    }
    // Judged once the whole line is read, so that a --help anywhere answers.
    if (words_.size() < minWords || words_.size() > maxWords)
        return Refuse(words_.size() < minWords ? "too few arguments" : "too many arguments");
    return -1;
}

std::string VXToolCommandLine::Value(const std::string& option, const std::string& fallback) const {
    auto it = given_.find(option);
    return it == given_.end() ? fallback : it->second;
}

bool VXToolCommandLine::ReadNumber(const std::string& text, long min, long max, long* number, int base) {
    // No more digits than the largest number takes: leading zeros cannot hide a huge number, and
    // nothing read can overflow.
    size_t digits = 1;
    // For a max of 255 in base 10 the rest runs 25, 2, 0, giving three digits: "007" is read but
    // "0255" is refused. In base 16 it runs 15, 0, giving two.
    for (unsigned long rest = static_cast<unsigned long>(max) / unsigned(base); rest > 0; rest /= unsigned(base))
        ++digits;
    const char* allowed = base == 16 ? "0123456789abcdefABCDEF" : "0123456789";
    if (text.empty() || text.size() > digits || text.find_first_not_of(allowed) != std::string::npos)
        return false;
    unsigned long value = 0;
    // The limits are compared as unsigned numbers, so min must not be negative: -1 would become a
    // huge lower limit and refuse everything.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (ec != std::errc() || end != text.data() + text.size() || value < static_cast<unsigned long>(min) ||
        value > static_cast<unsigned long>(max))
        return false;
    *number = static_cast<long>(value);
    return true;
}

int VXToolCommandLine::Refuse(const std::string& why) const {
    std::fprintf(stderr, "%s: %s\n%s", program_.c_str(), why.c_str(), usage_.c_str());
    return VX_TOOL_EXIT_USAGE;
}

bool VXToolCommandLine::ReadInput(const std::string& path, std::string* text) const {
    // Binary mode keeps line endings as they are in the file. On failure *text is left untouched.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "%s: cannot read %s\n", program_.c_str(), path.c_str());
        return false;
    }
    text->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}
