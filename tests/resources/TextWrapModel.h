// The line-breaking rule written plainly: the whole working line is measured again after every
// character. Slow, and the yardstick for TextLines::Wrap, which must break every text the same.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct WrapModelResult {
    int result = 0;
    std::vector<std::u16string> lines;
};

// The result is 1 when all breaks fall on blanks, and 0 when a word had to be cut or the input was
// unusable.
inline WrapModelResult WrapModel(const char16_t* text, int32_t width,
                                 const std::function<int32_t(const std::u16string&)>& measure) {
    WrapModelResult out;
    if (!text || width <= 0)
        return out;
    auto add = [&](const std::u16string& line) {
        // Blanks at the start or in a row would otherwise give empty lines.
        if (!line.empty())
            out.lines.push_back(line);
    };
    out.result = 1;
    std::u16string working;
    for (const char16_t* p = text; *p; ++p) {
        working += *p;
        if (measure(working) <= width)
            continue;
        // With 10-pixel characters and width 40, "ab abcdefgh" overflows at "ab ab": "ab" is added
        // and "ab" carried on. Later "abcde" has no blank, so "abcd" is cut off and "e" starts the
        // next line.
        size_t blank = working.rfind(u' ');
        if (blank != std::u16string::npos) {
            add(working.substr(0, blank));
            working = working.substr(blank + 1);
            if (working.empty() || measure(working) <= width)
                continue;
        }
        out.result = 0;
        std::u16string piece;
        for (char16_t c : working) {
            std::u16string candidate = piece + c;
            if (measure(candidate) > width) {
                // A character too wide even alone becomes its own line, or the loop could never
                // place it.
                if (piece.empty()) {
                    add(candidate);
                    continue;
                }
                add(piece);
                piece = std::u16string(1, c);
            } else {
                piece = candidate;
            }
        }
        working = piece;
    }
    add(working);
    return out;
}
