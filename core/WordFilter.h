// The chat word filter: listed words are replaced by asterisks. Words are kept in a trie over the
// letters a-z; matching ignores case and every character that is not a letter, so blanks or
// dashes inside a word do not hide it. In marked-up chat lines the tags stay and only the text a
// tag carries is filtered.
#pragma once

#include "core/VXResult.h"
#include "core/VXTypes.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Longest line of the word list read at once; a longer line goes on as the next word.
inline constexpr size_t VX_WORD_FILTER_LINE = 255;

class WordFilter {
public:
    // One letter of a node: the letter once a word passes through it, whether a listed word ends
    // here, and the node that continues longer words (0 for none; node 0 is the root).
    struct Entry {
        uint16_t letter = 0;
        uint32_t end = 0;
        uint32_t child = 0;
    };
    struct Node {
        Entry entries[26];
    };

    WordFilter() : nodes_(1) {}

    // Reads the word list (plain text, one word a line) and builds the trie; null when the file
    // cannot be opened. The caller frees the result with Free.
    static WordFilter* Load(const VXChar* path);
    static void Free(WordFilter* root);

    // Filters a marked-up chat line into output (replaced). Tags are rebuilt with their text
    // filtered; a "<" that no ">" closes is plain text. VX_E_BAD_ARG for a null argument.
    static VXResult Filter(const WordFilter* root, const VXChar* text, std::u16string* output);
    // Filters a text without markup into output (replaced). VX_E_BAD_ARG for a null argument.
    static VXResult FilterPlainText(const WordFilter* root, const VXChar* text, std::u16string* output);

    // Adds one line of the list: lower-cased, everything but a-z dropped; nothing when no letter
    // remains.
    void AddWord(std::u16string_view line);
    // Appends the filtered text to output.
    void FilterInto(std::u16string_view text, std::u16string* output) const;

    size_t GetNodeCount() const { return nodes_.size(); }

private:
    std::vector<Node> nodes_;
};
