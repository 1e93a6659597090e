// The byte scan of the contents filter, on plain memory: the failure table,
// case folding, and the match carried from one buffer to the next, by both
// of its methods.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "search/contents_scan.h"
#include "text_helpers.h"

namespace {


using scan_method = bool (*)(contents_matcher&, const uint8_t*, uint16_t);

// Feeds the chunks in order, as successive reads, to one method; the index of
// the chunk in which the text was completed, or -1.
int scan_chunks_with(scan_method scan, const std::string& search_text, bool case_sensitive,
                     std::vector<std::string> chunks)
{
    contents_matcher m;
    prepare_contents_matcher(m, view_of(search_text), case_sensitive);
    for (size_t i = 0; i < chunks.size(); ++i) {
        std::string& c = chunks[i];
        if (scan(m, reinterpret_cast<uint8_t*>(c.data()), static_cast<uint16_t>(c.size())))
            return static_cast<int>(i);
    }
    return -1;
}

// The same through the scan the build chooses, which must agree with both
// methods: the first-byte scan and (for a text of two characters or more)
// the skip scan that DOS uses.
int scan_chunks(const std::string& search_text, bool case_sensitive, const std::vector<std::string>& chunks)
{
    const int chosen = scan_chunks_with(scan_contents_bytes, search_text, case_sensitive, chunks);
    EXPECT_EQ(scan_chunks_with(scan_contents_first_byte, search_text, case_sensitive, chunks), chosen)
        << "first-byte scan, text \"" << search_text.substr(0, 12) << "\"";
    if (search_text.size() >= 2) {
        EXPECT_EQ(scan_chunks_with(scan_contents_skip, search_text, case_sensitive, chunks), chosen)
            << "skip scan, text \"" << search_text.substr(0, 12) << "\"";
    }
    return chosen;
}

struct scan_case {
    std::string text;
    bool case_sensitive;
    std::vector<std::string> chunks;
    int found_in;  // chunk index, -1 for not found
};

TEST(SearchContentsScan, TableOfTextsAndReads)
{
    std::string long_text;
    for (int i = 0; i < 127; ++i) long_text += static_cast<char>('a' + (i * 7) % 26);
    const std::string filler(4096, 'x');
    const scan_case cases[] = {
        {"ab", false, {"aab"}, 0},
        {"aab", false, {"aaab"}, 0},
        {"ababc", false, {"abababc"}, 0},
        {"aabaaa", false, {"aabaabaaa"}, 0},
        {"abc", false, {"ABC"}, 0},
        {"abc", false, {"aBc"}, 0},
        {"ABC", false, {"abc"}, 0},
        {"abc", true, {"ABC"}, -1},
        {"ABC", true, {"abc"}, -1},
        {"aBc", true, {"xaBc"}, 0},
        // Only a to z fold: 82h (small e acute) does not find 90h (its capital).
        {"\x82", false, {"\x90"}, -1},
        {"\x90", false, {"\x82"}, -1},
        {"\x82t\xe9", false, {"x\x82T\xe9"}, 0},
        {"[`{", false, {"{@["}, -1},
        {std::string("a\0b", 3), false, {std::string("xa\0b", 4)}, 0},
        // Occurrences across reads, also when the partial match must fall back.
        {"abc", false, {"xxab", "cxx"}, 1},
        {"abc", false, {"a", "b", "c"}, 2},
        {"aab", false, {"xa", "a", "ab"}, 2},
        {"abc", false, {"ab", "xc"}, -1},
        {"abc", false, {"", "ab"}, -1},
        {long_text, false, {filler.substr(60) + long_text.substr(0, 60), long_text.substr(60) + "x"}, 1},
        {long_text, false, {filler.substr(6) + long_text.substr(0, 6), "xxx", long_text}, 2},
        {long_text, false, {filler.substr(126) + long_text.substr(0, 126), "x"}, -1},
        // Only the first 127 characters of a longer text are looked for.
        {long_text + "zz", false, {long_text}, 0},
    };
    for (const scan_case& c : cases)
        EXPECT_EQ(scan_chunks(c.text, c.case_sensitive, c.chunks), c.found_in)
            << "text \"" << c.text.substr(0, 12) << "\" of " << c.text.size() << (c.case_sensitive ? " (case)" : "");
}

TEST(SearchContentsScan, FindsTheTextAtEveryPlaceOfALongRead)
{
    // The scan skips a block and a word at a time past bytes that cannot
    // begin the text: an occurrence must be found at every offset, among
    // decoys that begin it in either case, and a near miss never.
    const struct {
        const char* text;
        bool case_sensitive;
        const char* occurrence;
        bool found;
    } cases[] = {
        {"quiz", false, "qUiZ", true},
        {"QUIZ", false, "quiz", true},
        {"quiz", false, "quix", false},
        {"quiz", true, "quiz", true},
        {"quiz", true, "Quiz", false},
        {"7up", false, "7UP", true},
        {"\x82z", false, "\x82Z", true},
    };
    for (const auto& c : cases) {
        for (size_t at = 0; at < 200; ++at) {
            std::string bytes(300, '.');
            for (size_t d = 5; d < bytes.size(); d += 97) bytes[d] = d % 2 ? c.text[0] : static_cast<char>(c.text[0] ^ 0x20);
            bytes.replace(at, std::string(c.occurrence).size(), c.occurrence);
            EXPECT_EQ(scan_chunks(c.text, c.case_sensitive, {bytes}) == 0, c.found) << c.text << " at " << at;
        }
    }
}

TEST(SearchContentsScan, AgreesWithPlainSearchOnEveryCutOfManyTexts)
{
    // Texts and contents over two letters have many overlapping partial
    // matches; every split into two reads must give the plain search's answer.
    uint32_t seed = 12345;
    auto next = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7FFF;
    };
    for (int round = 0; round < 400; ++round) {
        std::string text, bytes;
        const unsigned text_length = 1 + next() % 6;
        const unsigned bytes_length = next() % 24;
        for (unsigned i = 0; i < text_length; ++i) text += static_cast<char>('a' + next() % 2);
        for (unsigned i = 0; i < bytes_length; ++i) bytes += static_cast<char>((next() % 2 ? 'a' : 'B') + next() % 2);
        std::string upper = bytes;
        for (char& ch : upper)
            if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 32);
        std::string upper_text = text;
        for (char& ch : upper_text) ch = static_cast<char>(ch - 32);
        const bool expected = upper.find(upper_text) != std::string::npos;
        for (size_t cut = 0; cut <= bytes.size(); ++cut)
            EXPECT_EQ(scan_chunks(text, false, {bytes.substr(0, cut), bytes.substr(cut)}) >= 0, expected)
                << "\"" << text << "\" in \"" << bytes << "\" cut at " << cut;
    }
}

TEST(SearchContentsScan, AgreesWithPlainSearchOnLongReadsCutThreeTimes)
{
    // Reads long enough for the skip scan's runs of four steps, texts whose
    // letters repeat (short skips, many windows compared) and reads cut
    // inside occurrences.
    uint32_t seed = 777;
    auto next = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7FFF;
    };
    for (int round = 0; round < 300; ++round) {
        std::string text, bytes;
        const unsigned text_length = 2 + next() % 9;
        const unsigned bytes_length = next() % 700;
        for (unsigned i = 0; i < text_length; ++i) text += static_cast<char>('a' + next() % 3);
        for (unsigned i = 0; i < bytes_length; ++i) bytes += static_cast<char>((next() % 2 ? 'a' : 'A') + next() % 3);
        const bool case_sensitive = next() % 2;
        std::string hay = bytes, needle = text;
        if (!case_sensitive)
            for (char& ch : hay)
                if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 32);
        if (!case_sensitive)
            for (char& ch : needle) ch = static_cast<char>(ch - 32);
        const bool expected = hay.find(needle) != std::string::npos;
        size_t cuts[3] = {next() % (bytes.size() + 1), next() % (bytes.size() + 1), next() % (bytes.size() + 1)};
        std::sort(cuts, cuts + 3);
        const std::vector<std::string> chunks = {bytes.substr(0, cuts[0]), bytes.substr(cuts[0], cuts[1] - cuts[0]),
                                                 bytes.substr(cuts[1], cuts[2] - cuts[1]), bytes.substr(cuts[2])};
        EXPECT_EQ(scan_chunks(text, case_sensitive, chunks) >= 0, expected)
            << "\"" << text << "\" in \"" << bytes << "\"";
    }
}

}  // namespace
