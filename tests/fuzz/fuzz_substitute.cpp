// substitute_pattern and expand_template on any texts, and the report
// formats around them: every result is written into a buffer exactly as large
// as the text's maximum, so a write beyond it is an overrun the address
// checker sees.
//
// Input: the first byte chooses which, the next bytes the sizes, the rest the
// texts and the directory entry.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <string>

#include "driver/driver.h"
#include "fuzz_support.h"
#include "report/report.h"
#include "support/strings.h"

using fuzz::require;

namespace {

text_view view_of(const std::string& s) { return text_view(s.data(), static_cast<uint16_t>(s.size())); }

bool occurs_in(text_view t, text_view pattern)
{
    for (uint16_t p = 0; p + pattern.length <= t.length; ++p)
        if (same_text(text_view(t.chars + p, pattern.length), pattern)) return true;
    return false;
}

// A text of capacity max whose characters live in a heap block of exactly max bytes.
struct heap_text {
    char* chars;
    uint8_t length;
    uint8_t max;

    explicit heap_text(uint8_t m) : chars(static_cast<char*>(std::malloc(m))), length(0), max(m) {}
    ~heap_text() { std::free(chars); }
    text_ref ref() { return text_ref(chars, &length, max); }
};

void fuzz_substitute(FuzzedDataProvider& in)
{
    const uint8_t max = in.ConsumeIntegral<uint8_t>();
    const std::string pattern = in.ConsumeRandomLengthString(8);
    const std::string replacement = in.ConsumeRandomLengthString(300);
    const std::string start = in.ConsumeRemainingBytesAsString();
    if (pattern.empty()) return;

    heap_text t(max);
    t.ref().assign(view_of(start).first(255));
    const std::string before(t.chars, t.length);
    const bool whole = substitute_pattern(view_of(pattern), view_of(replacement).first(255), t.ref());
    require(t.length <= max, "the text grew beyond its maximum");
    // A substitution called whole lost nothing: with all the room there is,
    // it comes out the same.
    text<255> wide;
    wide.assign(view_of(before));
    const bool wide_whole = substitute_pattern(view_of(pattern), view_of(replacement).first(255), wide);
    if (whole) require(wide_whole && same_text(wide, text_view(t.chars, t.length)), "a whole substitution lost text");
    if (!occurs_in(view_of(before), view_of(pattern)))
        require(same_text(text_view(t.chars, t.length), view_of(before)), "a text without the pattern was changed");
}

void fuzz_template(FuzzedDataProvider& in)
{
    dir_entry entry{};
    entry.attribute = in.ConsumeIntegral<uint8_t>();
    entry.date_time = in.ConsumeIntegral<uint32_t>();
    entry.size = in.ConsumeIntegral<file_size>();
    const uint8_t max = in.ConsumeIntegral<uint8_t>();
    const bool second_level = in.ConsumeBool();
    entry.name.assign(view_of(in.ConsumeRandomLengthString(12)));
    const std::string directory = in.ConsumeRandomLengthString(255);
    const std::string start_dir = in.ConsumeRandomLengthString(255);
    const std::string templ = in.ConsumeRemainingBytesAsString();

    entry_parts parts;
    fill_entry_parts(entry, parts);
    text<20> digits;
    append_decimal(entry.size, digits);
    require(parts.base_name.length <= 8 && parts.extension.length <= 3 &&
                parts.size_text.length == (digits.length > 12 ? digits.length : 12) &&
                same_text(parts.size_text.view().from(static_cast<uint16_t>(parts.size_text.length - digits.length)), digits),
            "the parts of an entry are not as long as they should be");
    {
        heap_text out(max);
        expand_template(view_of(templ).first(255), entry, view_of(directory), parts, out.ref());
        require(out.length <= max, "an expanded template is longer than its text");
    }

    text<127> custom_template;
    text<255> start;
    custom_template.assign(view_of(templ));
    start.assign(view_of(start_dir));
    for (uint8_t n = 0; n <= static_cast<uint8_t>(hit_style::custom); ++n) {
        const hit_style style = static_cast<hit_style>(n);
        heap_text line(max);
        const bool whole = format_hit_line(entry, view_of(directory), hit_line_form{style, &custom_template, &start},
                                           line.ref(), second_level);
        require(line.length <= max && line.length <= dos_hit_line_limit,
                "a hit line is longer than its text or a line's limit");
        // A line called whole is the line a text of a line's full length gets.
        hit_line full;
        const bool full_whole = format_hit_line(entry, view_of(directory), hit_line_form{style, &custom_template, &start},
                                                full, second_level);
        if (whole) require(full_whole && same_text(full, text_view(line.chars, line.length)), "a whole line lost text");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::start_input();
    FuzzedDataProvider in(data, size);
    if (in.ConsumeBool())
        fuzz_substitute(in);
    else
        fuzz_template(in);
    return 0;
}
