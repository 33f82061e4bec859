// The tools' command lines. "--help" (or "-h") prints the usage on standard output and ends with
// 0; an unknown option, an option without its value or a wrong number of words prints what is
// wrong and the usage on standard error and ends with 2, before the tool writes anything. "--"
// ends the options, so that a file whose name starts with "-" can still be given.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

struct VXToolOption {
    const char* name; // "--store"
    bool takesValue;  // the next word is its value
};

inline constexpr int VX_TOOL_EXIT_USAGE = 2;

class VXToolCommandLine {
public:
    // usage: the whole text the tool prints for --help, its first line "usage: ...".
    VXToolCommandLine(std::string program, std::string usage, std::initializer_list<VXToolOption> options);

    // Reads the words after the program's name; words that are no option are kept in order and
    // must number from minWords to maxWords. -1 when the tool goes on, else the status that main
    // returns (the usage has been printed).
    int Parse(int argc, char** argv, size_t minWords, size_t maxWords);

    bool Has(const std::string& option) const { return given_.count(option) != 0; }
    // The value of an option that takes one (the last given), else fallback.
    std::string Value(const std::string& option, const std::string& fallback = {}) const;
    const std::vector<std::string>& Words() const { return words_; }
    // The value of an option as a number from min to max (0 <= min <= max), written in base 10 or
    // 16 with digits of that base only, no more digits than max has; false for any other text (a
    // sign, a blank, "0x", a trailing letter, a number out of range).
    bool NumberValue(const std::string& option, long min, long max, long* number, int base = 10) const {
        return ReadNumber(Value(option), min, max, number, base);
    }
    // The same reading of any word (a number given as a word rather than as an option's value).
    static bool ReadNumber(const std::string& text, long min, long max, long* number, int base = 10);

    // "<program>: <why>", then the usage, on standard error; the usage status.
    int Refuse(const std::string& why) const;
    // The whole file at path into *text; false after "<program>: cannot read <path>" on standard
    // error.
    bool ReadInput(const std::string& path, std::string* text) const;

private:
    const VXToolOption* Find(const std::string& name) const;

    std::string program_, usage_;
    std::vector<VXToolOption> options_;
    std::map<std::string, std::string> given_;
    std::vector<std::string> words_;
};
