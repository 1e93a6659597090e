// The order of hits (/F): while the walk runs, only the hit that comes first
// in the chosen order is kept, so the memory is the same for any number of
// hits; the driver acts on that one hit when the search has ended.
//
// Stop mode next steps through the hits in the order, one per run, without
// keeping them. The hits stand in a total order: by the key, then, of hits
// alike, by the walk order. A run walks the search twice. The first walk
// finds the anchor: the last hit, in that total order, whose line is the
// variable's value. The second keeps the first hit after the anchor whose
// line differs from that value (with no anchor, the first hit whose line
// differs). So each run places a hit after the one it started from, and a
// loop over hits of different lines meets every hit once, in the order; the
// loop ends, with 18, when nothing follows the anchor.
#include "report/report.h"
#include "support/strings.h"

// Lent to a command while it runs: no command runs while an order is walked
// (every hit waits for the end), and once the hit kept is acted on, nothing
// reads the record again. So it is cleared when a walk starts, not at start.
DOS_LENT_TO_COMMANDS kept_hit_record kept_hit{};
order_walk order_pass;       // what the current walk of an order looks for

static uint32_t hits_met;      // the hits of the current walk, in walk order
static bool anchor_found;      // a hit of the first walk has the variable's line
static file_size anchor_rank;  // the last such hit in the total order: its rank
static uint32_t anchor_index;  // and its place in walk order
static file_size kept_rank;    // the rank of the hit kept

// The key of the order, turned so that the hit that comes first has the
// smallest rank. The packed date and time grows with the time it stands for
// (the date in the high word, then hours, minutes and two-second units), so
// it compares as a number, as the size does.
static file_size rank_of(hit_order order, const dir_entry& e)
{
    const bool by_date = order == hit_order::newest || order == hit_order::oldest;
    const file_size key = by_date ? e.date_time : e.size;
    return order == hit_order::newest || order == hit_order::largest ? static_cast<file_size>(~key) : key;
}

bool comes_first(hit_order order, const dir_entry& a, const dir_entry& b)
{
    return order != hit_order::walk && rank_of(order, a) < rank_of(order, b);
}

// Whether the line of the hit is the variable's value at the start.
static bool line_is_start_value(text_view directory, const dir_entry& entry)
{
    hit_line line;
    (void)format_hit_line(entry, directory, report_hit_form, line);
    return same_text(line, report_options.env_current_value);
}

void keep_if_first(text_view directory, const dir_entry& entry)
{
    const file_size rank = rank_of(report_options.order, entry);
    const uint32_t index = hits_met++;
    // Of hits alike, the one met later comes after.
    if (order_pass == order_walk::find_anchor) {
        if ((!anchor_found || rank >= anchor_rank) && line_is_start_value(directory, entry)) {
            anchor_found = true;
            anchor_rank = rank;
            anchor_index = index;
        }
        return;
    }
    if (kept_hit.found && rank >= kept_rank) return;
    if (order_pass == order_walk::after_anchor) {
        if (anchor_found && (rank < anchor_rank || (rank == anchor_rank && index <= anchor_index))) return;
        if (line_is_start_value(directory, entry)) return;
    }
    kept_hit.found = true;
    kept_rank = rank;
    kept_hit.entry = entry;
    kept_hit.directory.assign(directory);
}

void start_order_walk(order_walk pass)
{
    order_pass = pass;
    hits_met = 0;
    kept_hit.found = false;
    if (pass == order_walk::find_anchor) anchor_found = false;
}

bool order_passed_last()
{
    return order_pass == order_walk::after_anchor && anchor_found && !kept_hit.found;
}
