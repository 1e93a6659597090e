// The contents filter: whether a file holds the search text.
//
// The file is read once from its start through one static buffer, and the
// scan stops at the first occurrence. The match is the prefix-function
// method: the length of the text matched so far carries over from one buffer
// to the next, so an occurrence that begins inside an earlier partial match
// or straddles two reads is found. Where no vectors are at hand (DOS), the
// bytes between are passed over by the last byte of each window of the
// text's length (the skip scan below), and the prefix function reads only
// the start and the end of a buffer.
#include "search/contents_scan.h"

#include "diag/diag.h"
#include "dos/channel.h"
#include "dos/console.h"
#include "dos/dos.h"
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
    // The skip table: the distance from the last place of a character among
    // the first length - 1 to the end of the text.
    for (uint16_t c = 0; c < 256; ++c) m.shift[c] = m.length;
    for (uint8_t i = 0; i + 1 < m.length; ++i) {
        const uint8_t c = m.text[i];
        const uint8_t distance = static_cast<uint8_t>(m.length - 1 - i);
        m.shift[c] = distance;
        if (m.fold_case && c >= 'A' && c <= 'Z') m.shift[c + 32] = distance;
    }
    for (uint8_t i = 0; i < m.length; ++i) {
        const uint8_t c = m.text[i];
        m.spread[i] = m.fold_case && c >= 'A' && c <= 'Z' ? 0x20 : 0;
        m.key[i] = static_cast<uint8_t>(c | m.spread[i]);
    }
    const uint8_t last = m.text[m.length - 1];
    m.last_shift = m.shift[last];
    m.shift[last] = 0;
    if (m.fold_case && last >= 'A' && last <= 'Z') m.shift[last + 32] = 0;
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

// While nothing is matched, the scan skips ahead to the next byte that may
// begin the text: one whose value, with the bits of `spread` set, is `key`.
// For a letter of a text whose case does not count, spread is 20h, so both
// cases pass; otherwise it is 0 and only the byte itself passes.
//
// It takes a machine word of bytes at a time: eight on the host, four on DOS,
// where a long has 32 bits.
using scan_word = unsigned long;
constexpr scan_word byte_ones = static_cast<scan_word>(~scan_word{0}) / 0xFF;  // 0101...01h
constexpr scan_word byte_tops = byte_ones * 0x80;                               // 8080...80h
constexpr uint8_t word_bytes = sizeof(scan_word);

// Nonzero when one of the bytes of w is zero.
static inline scan_word zero_byte_bits(scan_word w) { return (w - byte_ones) & ~w & byte_tops; }

// Nonzero when one of the bytes at p may begin the text.
static inline scan_word word_has_key(const uint8_t* p, scan_word spread, scan_word key)
{
    scan_word w;
    __builtin_memcpy(&w, p, word_bytes);
    return zero_byte_bits((w | spread) ^ key);
}

// Where the machine has 64-bit words, sixty-four bytes at a time as four
// vectors of sixteen (the compiler's vector extension); the four-byte words
// of DOS use only the word path above.
constexpr bool scan_by_vector = sizeof(long) >= 8;
using byte_vector = unsigned char __attribute__((vector_size(16)));

// A template, so that a build without 64-bit words never instantiates it
// (its vector arguments would need registers it does not have). True when
// one of the 64 bytes at p may begin the text.
template <typename V, bool Spread>
static inline V key_bytes(const uint8_t* p, uint8_t spread, uint8_t key)
{
    V w;
    __builtin_memcpy(&w, p, sizeof w);
    if constexpr (Spread) w |= spread;
    return (V)(w == key);
}

template <typename V, bool Spread>
static inline bool block_has_key(const uint8_t* p, uint8_t spread, uint8_t key)
{
    const V any = key_bytes<V, Spread>(p, spread, key) | key_bytes<V, Spread>(p + 16, spread, key) |
                  key_bytes<V, Spread>(p + 32, spread, key) | key_bytes<V, Spread>(p + 48, spread, key);
#if defined(__SSE2__)
    using char_vector = char __attribute__((vector_size(16)));
    return __builtin_ia32_pmovmskb128((char_vector)any) != 0;
#else
    uint64_t low, high;
    __builtin_memcpy(&low, &any, 8);
    __builtin_memcpy(&high, reinterpret_cast<const char*>(&any) + 8, 8);
    return (low | high) != 0;
#endif
}

// The first block from p on that may hold the beginning of the text, or the
// first place where fewer than 64 bytes are left before end.
template <typename V, bool Spread>
static inline const uint8_t* skip_blocks(const uint8_t* p, const uint8_t* end, uint8_t spread, uint8_t key)
{
    while (end - p >= 64 && !block_has_key<V, Spread>(p, spread, key)) p += 64;
    return p;
}

bool scan_contents_first_byte(contents_matcher& m, const uint8_t* bytes, uint16_t count)
{
    const uint8_t* const text = m.text;
    const uint8_t* const failure = m.failure;
    const uint8_t length = m.length;
    const bool fold = m.fold_case;
    const uint8_t spread = fold && static_cast<uint8_t>(text[0] - 'A') < 26 ? 0x20 : 0;
    const uint8_t key = static_cast<uint8_t>(text[0] | spread);
    const scan_word word_spread = spread * byte_ones;
    const scan_word word_key = key * byte_ones;
    uint8_t k = m.matched;
    uint16_t i = 0;
    while (i < count) {
        if (k == 0) {
            // Nothing matched: a block, then a word at a time, until one
            // holds a byte that may begin the text. This is where nearly all
            // of a file's bytes go.
            if constexpr (scan_by_vector) {
                const uint8_t* const end = bytes + count;
                const uint8_t* const p = spread ? skip_blocks<byte_vector, true>(bytes + i, end, spread, key)
                                                : skip_blocks<byte_vector, false>(bytes + i, end, spread, key);
                i = static_cast<uint16_t>(p - bytes);
            }
            while (count - i >= word_bytes && !word_has_key(bytes + i, word_spread, word_key))
                i = static_cast<uint16_t>(i + word_bytes);
            if (i == count) break;
        }
        uint8_t c = bytes[i++];
        if (fold) c = folded(c);
        while (k > 0 && c != text[k]) k = failure[k - 1];
        if (c == text[k] && ++k == length) {
            m.matched = k;
            return true;
        }
    }
    m.matched = k;
    return false;
}

// One step of the prefix function: the length matched after byte c.
static inline uint8_t next_matched(const contents_matcher& m, uint8_t k, uint8_t c)
{
    if (m.fold_case) c = folded(c);
    while (k > 0 && c != m.text[k]) k = m.failure[k - 1];
    return c == m.text[k] ? static_cast<uint8_t>(k + 1) : k;
}

// The skip scan's inner loop: eight steps at a time from p while p is below
// fast_end, where eight steps stay within the bytes. A step by 0 stays on
// its byte, so the steps need no test between them. A window that ends in
// the text's last character but whose two bytes before are not the text's
// two before its last is passed at once. The run ends on the first byte whose window may
// hold the text, or at or past fast_end.
static inline uint32_t skip_run(const contents_matcher& m, const uint8_t* bytes, uint32_t p, uint32_t fast_end)
{
    const uint32_t* const shift = m.shift;
    const uint8_t before = static_cast<uint8_t>(m.length - 2);
    const uint8_t spread = m.spread[before];
    const uint8_t key = m.key[before];
    // And the one before that, for a text of three characters or more (a
    // text of two tests its first again).
    const uint8_t further = m.length > 2 ? static_cast<uint8_t>(m.length - 3) : before;
    const uint8_t spread_further = m.spread[further];
    const uint8_t key_further = m.key[further];
    const uint8_t back = static_cast<uint8_t>(before - further + 1);
    const uint8_t last_shift = m.last_shift;
    while (p < fast_end) {
        p += shift[bytes[p]];
        p += shift[bytes[p]];
        p += shift[bytes[p]];
        p += shift[bytes[p]];
        p += shift[bytes[p]];
        p += shift[bytes[p]];
        p += shift[bytes[p]];
        const uint32_t d = shift[bytes[p]];
        if (d == 0) {
            if (static_cast<uint8_t>(bytes[p - 1] | spread) == key &&
                static_cast<uint8_t>(bytes[p - back] | spread_further) == key_further)
                break;
            p += last_shift;
        }
        p += d;
    }
    return p;
}

bool scan_contents_skip(contents_matcher& m, const uint8_t* bytes, uint16_t count)
{
    const uint8_t length = m.length;
    uint8_t k = m.matched;
    uint16_t i = 0;
    // A match carried from the last read: byte by byte until it has ended,
    // after which no occurrence begins before i.
    while (k > 0 && i < count) {
        k = next_matched(m, k, bytes[i++]);
        if (k == length) {
            m.matched = k;
            return true;
        }
    }
    if (i == count) {
        m.matched = k;
        return false;
    }
    // A window whose last byte the text holds only at distance d from
    // its end can hold the text no earlier than d bytes on; nor can any
    // window between, also one that reaches past the end of the bytes.
    // p: the place of the last byte of the window that begins where an
    // occurrence may begin (a place past the bytes when none fits).
    const uint32_t* const shift = m.shift;
    const uint32_t end = count;
    uint32_t p = i + (length - 1u);
    // Eight steps of at most length bytes from below fast_end stay within them.
    const uint32_t fast_end = end > 8u * length ? end - 8u * length : 0;
    while (p < end) {
        for (;;) {
            if (p < fast_end) p = skip_run(m, bytes, p, fast_end);
            uint8_t d;
            if (p >= end || (d = shift[bytes[p]]) == 0) break;
            p += d;
        }
        if (p >= end) break;
        // The window ends in the text's last character: compare the rest,
        // from its end (the bytes next to the last differ soonest).
        const uint8_t* const w = bytes + (p - (length - 1u));
        uint8_t j = static_cast<uint8_t>(length - 1);
        while (j > 0 && static_cast<uint8_t>(w[j - 1] | m.spread[j - 1]) == m.key[j - 1]) --j;
        if (j == 0) {
            m.matched = length;
            return true;
        }
        p += m.last_shift;
    }
    // The bytes after the last window that fits: what of the text they end
    // with carries over to the next read (no occurrence begins before them).
    k = 0;
    for (uint32_t q = p - (length - 1u); q < end; ++q) k = next_matched(m, k, bytes[q]);
    m.matched = k;
    return false;
}

bool scan_contents_bytes(contents_matcher& m, const uint8_t* bytes, uint16_t count)
{
    if constexpr (!scan_by_vector)
        if (m.length >= 2) return scan_contents_skip(m, bytes, count);
    return scan_contents_first_byte(m, bytes, count);
}

// Lent to the commands the program starts, since the buffer holds nothing
// between two scans.
DOS_LENT_TO_COMMANDS static uint8_t contents_buffer[contents_buffer_size];
// The matcher too (its tables take two kilobytes): it is made again once its
// memory has been lent.
DOS_LENT_TO_COMMANDS static contents_matcher contents_match;
// The text and case the matcher was last prepared for: a walk scans every
// file for the same text, so its failure table is built once.
static switch_value_text prepared_text;
static bool prepared_case_sensitive;
static bool prepared;
static uint16_t prepared_after;  // dos_memory_lendings() when it was made

static void prepare_for(text_view search_text, bool case_sensitive)
{
    const uint16_t length = search_text.length < 127 ? search_text.length : 127;
    bool same = prepared && prepared_after == dos_memory_lendings() && prepared_case_sensitive == case_sensitive &&
                prepared_text.length == length;
    for (uint16_t i = 0; same && i < length; ++i) same = prepared_text.chars[i] == search_text.chars[i];
    if (same) {
        contents_match.matched = 0;
        return;
    }
    prepare_contents_matcher(contents_match, search_text, case_sensitive);
    prepared_text.assign(search_text);
    prepared_case_sensitive = case_sensitive;
    prepared = true;
    prepared_after = dos_memory_lendings();
}

[[gnu::noinline]] static void warn_file_failure(text_view file_name, uint8_t code)
{
    text<255> words;
    dos_describe_file_failure(file_name, code, words);
    if (!output_redirected) clear_screen_line();
    channel_write(screen_output, "koz: "_v);
    channel_write_line(screen_output, words);
}

// "<what>file name for contents. ", cut to 255 characters, to the I/O error
// report: entry_missed, or the end of the run when the report halts.
[[gnu::noinline]] static run_outcome report_contents_error(text_view what, text_view file_name, uint8_t code)
{
    // Where the platform has words for it, a file that cannot be searched is
    // named on the screen too, as grep names it, unless the report below
    // shows it there and ends the run.
    if (dos_describes_file_failures && !io_errors_halt()) warn_file_failure(file_name, code);
    line_text message;
    message.assign(what);
    message.append(file_name);
    message.append(" for contents. "_v);
    return report_io_error("filescan_contents"_v, message, code) ? outcome_of(run_end::code, code) : entry_missed;
}

run_outcome filescan_contents(text_view file_name, file_size size, text_view search_text, bool case_sensitive)
{
    // The whole name is opened and reported: a name cut short could open a
    // different file.
    prepare_for(search_text, case_sensitive);
    uint16_t handle = 0;
    const uint8_t open_code = dos_open_read(file_name, handle);
    if (open_code != dos_ok) return report_contents_error("Cannot open: "_v, file_name, open_code);
    // A name that is a device's (NUL.TXT, CON) opens the device, whose bytes
    // are no file's contents and may never end: it is closed unread.
    if (dos_device_info(handle) & device_info_is_device) {
        (void)dos_close(handle);  // read only: nothing to lose
        return entry_missed;
    }
    // A text with a byte that is not zero never lies in a hole's zero bytes
    // alone, nor across what a pass leaves out of one (zero bytes, more than
    // the text's length of them on either side): a sparse file's holes are
    // passed over, not read.
    if (dos_files_have_holes) {
        bool zeros_alone = true;
        for (uint8_t i = 0; i < contents_match.length; ++i) zeros_alone = zeros_alone && contents_match.text[i] == 0;
        if (!zeros_alone) dos_pass_holes(handle);
    }
    // An empty text is in every file that can be read.
    bool found = contents_match.length == 0;
    uint8_t read_code = dos_ok;
    uint8_t reads = 0;
    file_size bytes_read = 0;
    while (!found) {
        // A long file does not keep ESC (and on the host Ctrl-C and SIGTERM)
        // waiting until its end: the keyboard is looked at every 256 KiB.
        if (++reads == contents_reads_per_key_check) {
            reads = 0;
            const run_outcome key = check_keyboard();
            if (run_ends(key)) {
                (void)dos_close(handle);
                return key;
            }
        }
        uint16_t got = 0;
        read_code = dos_read(handle, contents_buffer, contents_buffer_size, got);
        if (read_code != dos_ok || got == 0) break;
        found = scan_contents_bytes(contents_match, contents_buffer, got);
        bytes_read += got;
        // Fewer bytes than asked for: the file ends there, and asking again
        // would only be told so.
        if (got < contents_buffer_size) break;
    }
    // A file that ended before its size was not read whole: its rest was never
    // searched, so "not found" cannot be told.
    if (dos_short_read_is_fault && read_code == dos_ok && !found && bytes_read < size)
        read_code = dos_error_read_fault;
    // Closed before the report: the report may end the run.
    (void)dos_close(handle);
    if (read_code != dos_ok) return report_contents_error("Cannot read: "_v, file_name, read_code);
    return found ? entry_hit : entry_missed;
}
