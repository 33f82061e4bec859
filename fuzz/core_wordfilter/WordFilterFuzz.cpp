// Chat lines through the word filter: the first line of the input is the word list, the rest a
// marked-up chat line. Checks what holds for any input: plain text keeps its length and changes
// only letters into asterisks, and filtering a line without tags gives the plain result.
#include "core/WordFilter.h"

#include <cstdint>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::u16string input(size / 2, u'\0');
    std::memcpy(input.data(), data, input.size() * 2);
    size_t cut = input.find(u'\n');
    std::u16string words = input.substr(0, cut);
    std::u16string line = cut == std::u16string::npos ? std::u16string() : input.substr(cut + 1);
    line = std::u16string(line.c_str()); // up to the first NUL, as callers hand it

    WordFilter filter;
    size_t start = 0;
    for (size_t i = 0; i <= words.size(); ++i)
        if (i == words.size() || words[i] == u' ') {
            filter.AddWord(std::u16string_view(words).substr(start, i - start));
            start = i + 1;
        }

    std::u16string plain, marked;
    if (WordFilter::FilterPlainText(&filter, line.c_str(), &plain) != 0 || plain.size() != line.size())
        __builtin_trap();
    for (size_t i = 0; i < line.size(); ++i) {
        VXChar c = line[i];
        bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
        if (plain[i] != c && !(letter && plain[i] == u'*'))
            __builtin_trap();
    }
    if (WordFilter::Filter(&filter, line.c_str(), &marked) != 0)
        __builtin_trap();
    if (line.find(u'<') == std::u16string::npos && marked != plain)
        __builtin_trap();
    return 0;
}
