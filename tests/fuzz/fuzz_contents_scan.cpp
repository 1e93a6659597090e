// The contents scan (each of its methods) on any text and any bytes, fed in any cuts: it finds the
// text exactly when a plain search of the whole does (a to z alike unless case
// counts), in the read where its first occurrence ends, and leaves the bytes
// as they were.
//
// Input: a byte of flags (bit 0: case counts), the text's length (1 to 127,
// taken modulo), the text, then the bytes; each further flag byte's value,
// read from the end, cuts the bytes into reads of that many plus one.
#include <algorithm>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "search/contents_scan.h"

using fuzz::require;

static char folded(char c, bool fold) { return fold && c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::start_input();
    if (size < 3) return 0;
    const bool case_sensitive = data[0] & 1;
    const size_t text_length = std::min<size_t>(1 + data[1] % 127, size - 2);
    const std::string text(reinterpret_cast<const char*>(data + 2), text_length);
    const std::string bytes(reinterpret_cast<const char*>(data + 2 + text_length), size - 2 - text_length);

    std::string folded_bytes = bytes, folded_text = text;
    for (char& c : folded_bytes) c = folded(c, !case_sensitive);
    for (char& c : folded_text) c = folded(c, !case_sensitive);
    const size_t at = folded_bytes.find(folded_text);

    // Both methods of the scan, and the one the build chooses.
    using scan_method = bool (*)(contents_matcher&, const uint8_t*, uint16_t);
    const scan_method methods[] = {scan_contents_bytes, scan_contents_first_byte, scan_contents_skip};
    for (const scan_method scan : methods) {
        if (scan == scan_contents_skip && text.size() < 2) continue;  // it needs two characters
        // Reads cut by the bytes' own values, from the end: short and long ones.
        contents_matcher m;
        prepare_contents_matcher(m, text_view(text.data(), static_cast<uint16_t>(text.size())), case_sensitive);
        size_t from = 0, cut_source = bytes.size();
        int found_in_read_ending = -1;
        size_t found_read_start = 0;
        while (from < bytes.size()) {
            size_t length = 1;
            if (cut_source > 0) length = 1 + static_cast<uint8_t>(bytes[--cut_source]) * 17 % 4096;
            length = std::min(length, bytes.size() - from);
            // Each read in a buffer of its own, so that a look beyond it is seen.
            std::vector<uint8_t> read(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                                      bytes.begin() + static_cast<std::ptrdiff_t>(from + length));
            const std::vector<uint8_t> before = read;
            const bool found = scan(m, read.data(), static_cast<uint16_t>(length));
            require(read == before, "the scan changed the bytes it read");
            from += length;
            if (found) {
                found_read_start = from - length;
                found_in_read_ending = static_cast<int>(from);
                break;
            }
        }
        if (at == std::string::npos) {
            require(found_in_read_ending < 0, "found a text the bytes do not hold");
        } else {
            require(found_in_read_ending >= 0, "missed a text the bytes hold");
            // The read that completes the first occurrence is the one reported.
            const size_t end = at + text.size();
            require(found_read_start < end && end <= static_cast<size_t>(found_in_read_ending),
                    "found in another read than the one ending the first occurrence");
        }
    }
    return 0;
}
