/*
 * Stars out listed words in text by walking a trie of letters. Load feeds each line of the list to
 * AddWord, which grows nodes_; after that the filter functions only read it. FilterInto does the
 * matching for both entry points: FilterPlainText passes it the whole text, while Filter cuts the
 * line at its tags and passes each piece on its own, so a word split by a tag is not found.
 */
#include "core/WordFilter.h"

#include "core/VXMarkup.h"
#include "platform/Files.h"

#include <cstdio>
#include <memory>

namespace {

bool IsAsciiAlnum(VXChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

// The letter index 0-25 of an ASCII letter in either case, else -1.
int LetterIndex(VXChar c) {
    if (c >= u'A' && c <= u'Z')
        return c - u'A';
    if (c >= u'a' && c <= u'z')
        return c - u'a';
    return -1;
}

struct Letter {
    size_t position;
    uint8_t index;
    bool marked;
};

} // namespace

void WordFilter::AddWord(std::u16string_view line) {
    std::vector<uint8_t> letters;
    for (VXChar c : line) {
        int i = LetterIndex(c);
        if (i >= 0)
            letters.push_back(uint8_t(i));
    }
    uint32_t node = 0;
    for (size_t k = 0; k < letters.size(); ++k) {
        uint8_t i = letters[k];
        nodes_[node].entries[i].letter = uint16_t(u'a' + i);
        if (k + 1 == letters.size()) {
            // The end mark sits on the entry of the last letter, so a word that begins a longer
            // one needs no node of its own: "bad" and "badge" share the entry for "d", which then
            // has both end and child.
            nodes_[node].entries[i].end = 1;
            break;
        }
        if (nodes_[node].entries[i].child == 0) {
            // Growing the vector can move the nodes, so they are reached by index again
            // afterwards; a reference held across this line would dangle.
            nodes_.emplace_back();
            nodes_[node].entries[i].child = uint32_t(nodes_.size() - 1);
        }
        node = nodes_[node].entries[i].child;
    }
}

WordFilter* WordFilter::Load(const VXChar* path) {
    if (!path)
        return nullptr;
    std::unique_ptr<FILE, int (*)(FILE*)> file(platform::OpenFile(path, "r"), fclose);
    if (!file)
        return nullptr;
    auto filter = std::make_unique<WordFilter>();
    char line[VX_WORD_FILTER_LINE + 1];
    while (fgets(line, sizeof line, file.get())) {
        std::u16string word;
        // Bytes from 0x80 up widen to characters that are no ASCII letters, so AddWord drops them,
        // as it does the line end fgets keeps.
        for (const char* p = line; *p; ++p)
            word += VXChar(static_cast<unsigned char>(*p));
        filter->AddWord(word);
    }
    return filter.release();
}

void WordFilter::Free(WordFilter* root) { delete root; }

void WordFilter::FilterInto(std::u16string_view text, std::u16string* output) const {
    // Output may already hold earlier pieces, so positions in text are shifted by its old length.
    // The text must not be a view into output, since the append can move it.
    size_t base = output->size();
    output->append(text);
    std::vector<Letter> letters;
    for (size_t p = 0; p < text.size(); ++p) {
        int i = LetterIndex(text[p]);
        if (i >= 0)
            letters.push_back({p, uint8_t(i), false});
    }
    // The shortest listed word from each letter on; the scan continues after a match.
    for (size_t i = 0; i < letters.size();) {
        uint32_t node = 0;
        size_t matchEnd = 0;
        for (size_t j = i; j < letters.size(); ++j) {
            const Entry& e = nodes_[node].entries[letters[j].index];
            if (e.letter == 0)
                break;
            if (e.end) {
                matchEnd = j + 1;
                break;
            }
            if (e.child == 0)
                break;
            node = e.child;
        }
        if (matchEnd == 0) {
            // No word starts at this letter, so the search begins again one letter on, not where
            // the walk failed.
            ++i;
            continue;
        }
        for (size_t j = i; j < matchEnd; ++j)
            letters[j].marked = true;
        i = matchEnd;
    }
    // Each run of marked letters is starred letter by letter (separators between them stay),
    // unless it lies inside a longer word: a letter or digit on both sides.
    for (size_t i = 0; i < letters.size();) {
        if (!letters[i].marked) {
            ++i;
            continue;
        }
        // Matches with no unmatched letter between them join into one run, which is judged by its
        // outer ends.
        size_t j = i;
        while (j < letters.size() && letters[j].marked)
            ++j;
        size_t first = letters[i].position, after = letters[j - 1].position + 1;
        // With "bad" listed, "xbady" stays as it is, while "bady" becomes "***y" because nothing
        // stands before it. "b-a d" becomes "*-* *".
        bool inside = first > 0 && IsAsciiAlnum(text[first - 1]) && after < text.size() && IsAsciiAlnum(text[after]);
        if (!inside)
            for (size_t k = i; k < j; ++k)
                (*output)[base + letters[k].position] = u'*';
        i = j;
    }
}

VXResult WordFilter::FilterPlainText(const WordFilter* root, const VXChar* text, std::u16string* output) {
    if (!root || !text || !output)
        return VX_E_BAD_ARG;
    output->clear();
    root->FilterInto(text, output);
    return VX_OK;
}

VXResult WordFilter::Filter(const WordFilter* root, const VXChar* text, std::u16string* output) {
    if (!root || !text || !output)
        return VX_E_BAD_ARG;
    // Cleared before text is read, so text must not be output's own buffer.
    output->clear();
    std::u16string_view all(text);
    size_t plain = 0;
    for (size_t open = all.find(u'<'); open != std::u16string_view::npos; open = all.find(u'<', plain)) {
        size_t close = VXFindMarkupTagEnd(all, open);
        // A tag left open is no tag: the rest of the line is plain text.
        if (close == std::u16string_view::npos)
            break;
        root->FilterInto(all.substr(plain, open - plain), output);
        VXMarkupTag tag;
        VXParseMarkupTag(all.substr(open + 1, close - open - 1), &tag);
        // Filtered into a string of its own, because FilterInto appends to its output while still
        // reading the view of tag.text.
        std::u16string filtered;
        root->FilterInto(tag.text, &filtered);
        tag.text = std::move(filtered);
        output->append(VXMarkupRunText(tag));
        plain = close + 1;
    }
    root->FilterInto(all.substr(plain), output);
    return VX_OK;
}
