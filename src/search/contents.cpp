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

bool scan_contents_bytes(contents_matcher& m, uint8_t* bytes, uint16_t count)
{
    const uint8_t* const text = m.text;
    const uint8_t* const failure = m.failure;
    const uint8_t length = m.length;
    const bool fold = m.fold_case;
    uint8_t k = m.matched;
    for (uint16_t i = 0; i < count; ++i) {
        uint8_t c = bytes[i];
        if (fold && static_cast<uint8_t>(c - 'a') < 26) {
            c = static_cast<uint8_t>(c - 32);
            bytes[i] = c;
        }
        while (k > 0 && c != text[k]) k = failure[k - 1];
        if (c == text[k] && ++k == length) {
            m.matched = k;
            return true;
        }
    }
    m.matched = k;
    return false;
}

static uint8_t contents_buffer[contents_buffer_size];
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
