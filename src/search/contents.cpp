// The contents filter: whether a file holds the search text.
//
// The file is read once from its start through one static buffer, and the
// scan stops at the first occurrence. The match is the prefix-function
// method: every byte is looked at once, and the length of the text matched so
// far carries over from one buffer to the next, so an occurrence that begins
// inside an earlier partial match or straddles two reads is found.
#include "search/contents_scan.h"

#include "diag/diag.h"
#include "dos/dos.h"
#include "driver/driver.h"
#include "search/search.h"
#include "support/limits.h"

void prepare_contents_matcher(contents_matcher& m, text_view search_text, bool case_sensitive)
{
    m.fold_case = !case_sensitive;
    m.length = static_cast<uint8_t>(search_text.length < 127 ? search_text.length : 127);
    m.matched = 0;
    for (uint8_t i = 0; i < m.length; ++i) {
        uint8_t c = search_text[i];
        if (m.fold_case && c >= 'a' && c <= 'z') c = static_cast<uint8_t>(c - 32);
        m.text[i] = c;
    }
    if (m.length == 0) return;
    m.failure[0] = 0;
    uint8_t k = 0;
    for (uint8_t i = 1; i < m.length; ++i) {
        while (k > 0 && m.text[i] != m.text[k]) k = m.failure[k - 1];
        if (m.text[i] == m.text[k]) ++k;
        m.failure[i] = k;
    }
}

// (c - 'a') < 26 as an unsigned test: a to z.
static inline uint8_t folded(uint8_t c) { return static_cast<uint8_t>(c - (static_cast<uint8_t>(c - 'a') < 26 ? 32 : 0)); }

// The scan takes a machine word of bytes at a time: eight on the host, four
// on DOS, where a long has 32 bits.
using scan_word = unsigned long;
constexpr scan_word byte_ones = static_cast<scan_word>(~scan_word{0}) / 0xFF;  // 0101...01h
constexpr scan_word byte_tops = byte_ones * 0x80;                               // 8080...80h
constexpr uint8_t word_bytes = sizeof(scan_word);

// A word of bytes with a to z upper-cased. For each byte h of the low seven
// bits, h + 1Fh reaches 80h from 'a' on and h + 05h from '{' on; neither sum
// carries into the next byte. A byte with its own top bit set is no letter.
static inline scan_word folded_word(scan_word w)
{
    const scan_word h = w & ~byte_tops;
    const scan_word letters = (h + byte_ones * 0x1F) & ~(h + byte_ones * 0x05) & ~w & byte_tops;
    return w ^ (letters >> 2);
}

// Nonzero when one of the bytes of w is zero.
static inline scan_word zero_byte_bits(scan_word w) { return (w - byte_ones) & ~w & byte_tops; }

// The next word of bytes at p, folded in place when fold.
static inline scan_word next_word(uint8_t* p, bool fold)
{
    scan_word w;
    __builtin_memcpy(&w, p, word_bytes);
    if (fold) {
        w = folded_word(w);
        __builtin_memcpy(p, &w, word_bytes);
    }
    return w;
}

// Where the machine has 64-bit words, sixteen bytes at a time as a vector
// (the compiler's vector extension); the four-byte words of DOS use only the
// word path above.
constexpr bool scan_by_vector = sizeof(long) >= 8;
using byte_vector = unsigned char __attribute__((vector_size(16)));

// Templates, so that a build without 64-bit words never instantiates them
// (their vector arguments would need registers it does not have).
template <typename V>
static inline V next_vector(uint8_t* p, bool fold)
{
    V w;
    __builtin_memcpy(&w, p, sizeof w);
    if (fold) {
        const V letters = (V)((w >= 'a') & (w <= 'z'));
        w -= letters & 0x20;
        __builtin_memcpy(p, &w, sizeof w);
    }
    return w;
}

// True when one of the sixteen bytes of w is c.
template <typename V>
static inline bool vector_holds(V w, uint8_t c)
{
    const V same = (V)(w == c);
    uint64_t low, high;
    __builtin_memcpy(&low, &same, 8);
    __builtin_memcpy(&high, reinterpret_cast<const char*>(&same) + 8, 8);
    return (low | high) != 0;
}

bool scan_contents_bytes(contents_matcher& m, uint8_t* bytes, uint16_t count)
{
    const uint8_t* const text = m.text;
    const uint8_t* const failure = m.failure;
    const uint8_t length = m.length;
    const bool fold = m.fold_case;
    const scan_word first_bytes = text[0] * byte_ones;
    uint8_t k = m.matched;
    uint16_t i = 0;
    while (i < count) {
        if (k == 0) {
            // Nothing matched: two vectors or two words at a time, then one
            // word, folded in place, until one holds the first byte of the
            // text. This is where nearly all of a file's bytes go.
            if constexpr (scan_by_vector) {
                constexpr uint16_t step = sizeof(byte_vector);
                while (count - i >= 2 * step) {
                    const bool a = vector_holds(next_vector<byte_vector>(bytes + i, fold), text[0]);
                    const bool b = vector_holds(next_vector<byte_vector>(bytes + i + step, fold), text[0]);
                    if (a || b) break;
                    i = static_cast<uint16_t>(i + 2 * step);
                }
            }
            while (count - i >= 2 * word_bytes) {
                const scan_word w = next_word(bytes + i, fold) ^ first_bytes;
                const scan_word v = next_word(bytes + i + word_bytes, fold) ^ first_bytes;
                if (zero_byte_bits(w) | zero_byte_bits(v)) break;
                i = static_cast<uint16_t>(i + 2 * word_bytes);
            }
            while (count - i >= word_bytes) {
                if (zero_byte_bits(next_word(bytes + i, fold) ^ first_bytes)) break;
                i = static_cast<uint16_t>(i + word_bytes);
            }
            if (i == count) break;
        }
        uint8_t c = bytes[i];
        if (fold) bytes[i] = c = folded(c);
        ++i;
        while (k > 0 && c != text[k]) k = failure[k - 1];
        if (c == text[k] && ++k == length) {
            m.matched = k;
            return true;
        }
    }
    m.matched = k;
    return false;
}

// In a section of its own: the DOS build gives this memory to a command that
// the program starts, since the buffer holds nothing between two scans.
[[gnu::section(".transient")]] static uint8_t contents_buffer[contents_buffer_size];
static contents_matcher contents_match;

// "<what>file name for contents. ", cut to 255 characters, to the I/O error report.
[[gnu::noinline]] static void report_contents_error(text_view what, text_view file_name, uint8_t code)
{
    text<255> message;
    message.assign(what);
    message.append(file_name);
    message.append(" for contents. "_v);
    report_io_error("filescan_contents"_v, message, code);
}

bool filescan_contents(text_view file_name, text_view search_text)
{
    // The whole name is opened and reported: a name cut short could open a
    // different file.
    prepare_contents_matcher(contents_match, search_text, search_options.contents_case_sensitive);
    uint16_t handle = 0;
    const uint8_t open_code = dos_open_read(file_name, handle);
    if (open_code != dos_ok) {
        report_contents_error("Cannot open: "_v, file_name, open_code);
        return false;
    }
    // An empty text is in every file that can be read.
    bool found = contents_match.length == 0;
    uint8_t read_code = dos_ok;
    while (!found) {
        uint16_t got = 0;
        read_code = dos_read(handle, contents_buffer, contents_buffer_size, got);
        if (read_code != dos_ok || got == 0) break;
        found = scan_contents_bytes(contents_match, contents_buffer, got);
    }
    // Closed before the report: the report may end the run.
    dos_close(handle);
    if (read_code != dos_ok) report_contents_error("Cannot read: "_v, file_name, read_code);
    return found;
}
