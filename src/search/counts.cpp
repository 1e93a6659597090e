// The log's count lines of the walk's statistics and the percentage in them.
// Apart from the walk, which is compiled for speed on DOS: this runs once
// per directory at most.
#include "dos/channel.h"
#include "search/search.h"

// (r * 10) div d and mod d for r < d, in 32 bits without overflow.
static uint8_t next_decimal_digit(uint32_t& r, uint32_t d)
{
    uint32_t remainder = 0;
    uint8_t digit = 0;
    for (uint8_t k = 0; k < 10; ++k) {
        remainder += r;  // both below d, so the sum stays below 2^32
        if (remainder >= d) {
            remainder -= d;
            ++digit;
        }
    }
    r = remainder;
    return digit;
}

void hit_percentage(int32_t hits, int32_t files, text_ref out)
{
    out.clear();
    if (hits <= 0 || files <= 0) {
        out.assign("     0"_v);
        return;
    }
    // Long division of hits * 100 by files, kept in hundredths; a third
    // decimal decides the rounding (a value exactly halfway rounds up).
    const uint32_t d = static_cast<uint32_t>(files);
    uint32_t r = static_cast<uint32_t>(hits);
    uint32_t hundredths = (r / d) * 10000u;
    r %= d;
    static constexpr uint16_t weights[4] = {1000, 100, 10, 1};
    for (uint16_t w : weights) hundredths += next_decimal_digit(r, d) * w;
    if (next_decimal_digit(r, d) >= 5) ++hundredths;

    char digits[12];
    uint8_t n = 0;
    uint32_t v = hundredths;
    do {
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
        if (n == 2) digits[n++] = '.';
    } while (v != 0 || n < 4);
    for (uint8_t pad = n; pad < 6; ++pad) out.append_char(' ');
    while (n > 0) out.append_char(digits[--n]);
}

void write_count_lines(text_view files_label, text_view hits_label, text_view skipped_label,
                       const counter_pair& pair)
{
    channel_write(log_file, files_label);
    channel_write_long(log_file, pair.files);
    channel_line_end(log_file);
    channel_write(log_file, hits_label);
    channel_write_long(log_file, pair.hits);
    channel_line_end(log_file);
    text<15> percentage;
    hit_percentage(pair.hits, pair.files, percentage);
    channel_write(log_file, "    "_v);
    channel_write(log_file, percentage);
    channel_write_line(log_file, "% hits."_v);
    if (search_options.exclusions.count == 0) return;
    channel_write(log_file, skipped_label);
    channel_write_long(log_file, pair.skipped);
    channel_line_end(log_file);
}
