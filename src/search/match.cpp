// Whether a directory entry is a hit: the loop over the filespecs and the
// chain of tests for one filespec (the name-pattern match itself is
// support/wildcard.cpp).
#include "diag/diag.h"
#include "search/search.h"
#include "support/limits.h"

static run_outcome passes_after_name(const dir_entry& entry, text_view directory);

run_outcome entry_is_hit(const dir_entry& entry, text_view directory)
{
    // Every filespec whose name test passes runs the whole chain again, so a
    // file may be scanned once for each filespec that names it. A hit or an
    // end of the run ends the loop. The name test, after the keyboard check,
    // is made here, with each filespec's pattern kept from entry to entry,
    // and the rest of the chain called only for a name that passes.
    for (uint8_t k = 0; k < search_options.filespec_count && k < filespec_capacity; ++k) {
        const run_outcome key = check_keyboard();
        if (run_ends(key)) return key;
        if (!name_matches_kept_filespec(entry.name, search_options.filespecs[k], k)) continue;
        const run_outcome verdict = passes_after_name(entry, directory);
        if (verdict != entry_missed) return verdict;
    }
    return entry_missed;
}

bool filters_read_details()
{
    return (search_options.attributes.mask & attr_read_only) || search_options.date_mode != date_rule::none ||
           search_options.age_filter_on || search_options.size_filter_on;
}

// The directory and the entry name joined, uncut: the directory may hold up to
// 255 characters, and a cut name could open a different file. A name too long
// for the file service fails to open, and is reported as far as a message holds.
static char contents_file_name[255 + filespec_length];

static run_outcome contents_pass(const dir_entry& entry, text_view directory)
{
    uint16_t n = 0;
    for (uint16_t i = 0; i < directory.length && n < 255; ++i) contents_file_name[n++] = directory.chars[i];
    for (uint8_t i = 0; i < entry.name.length && i < filespec_length; ++i) contents_file_name[n++] = entry.name.chars[i];
    return filescan_contents(text_view(contents_file_name, n), entry.size, search_options.contents_text,
                             search_options.contents_case_sensitive);
}

// The chain after the name test.
[[gnu::noinline]] static run_outcome passes_after_name(const dir_entry& entry, text_view directory)
{
    if (!attributes_pass(entry)) return entry_missed;
    if (is_log_file(directory, entry.name)) return entry_missed;
    if (!date_passes(entry)) return entry_missed;
    if (!age_passes(entry)) return entry_missed;
    if (!size_passes(entry)) return entry_missed;
    if (search_options.contents_on) return contents_pass(entry, directory);
    return entry_hit;
}
