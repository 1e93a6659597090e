// The order of hits (/F): while the walk runs, only the hit that comes first
// in the chosen order is kept, so the memory is the same for any number of
// hits; the driver acts on that one hit when the search has ended.
#include "report/report.h"

kept_hit_record kept_hit;  // the first hit in the order among those met so far

bool comes_first(hit_order order, const dir_entry& a, const dir_entry& b)
{
    if (order == hit_order::walk) return false;
    // The packed date and time grows with the time it stands for (the date
    // in the high word, then hours, minutes and two-second units), so it
    // compares as a number, as the size does.
    const bool by_date = order == hit_order::newest || order == hit_order::oldest;
    const file_size key_a = by_date ? a.date_time : a.size;
    const file_size key_b = by_date ? b.date_time : b.size;
    return order == hit_order::newest || order == hit_order::largest ? key_a > key_b : key_a < key_b;
}

void keep_if_first(text_view directory, const dir_entry& entry)
{
    if (kept_hit.found && !comes_first(report_options.order, entry, kept_hit.entry)) return;
    kept_hit.found = true;
    kept_hit.entry = entry;
    kept_hit.directory.assign(directory);
}
