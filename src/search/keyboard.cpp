// The keyboard poll made on entering a directory, before every name
// comparison and during a long contents scan. It never waits: at most one
// waiting keystroke is taken per call, and further keystrokes are left for
// later calls.
#include "search/search.h"
#include "dos/console.h"

run_outcome check_keyboard()
{
    if (!key_waiting()) return run_goes_on;
    const uint8_t key = read_key();
    // A key without a character code delivers its scan code on the next read;
    // it is taken with the key and dropped, so that a scan code equal to ESC
    // or space (Alt-] or Alt-D) is never mistaken for those keys.
    if (key == 0) {
        read_key();
        return run_goes_on;
    }
    if (key == key_escape) return run_halted_by_key;
    // Space asks the walk to give up its search, but only while the directory
    // display tells the user where it is; any other key is dropped.
    if (key == key_space && search_options.show_recursion) skip_requested = true;
    return run_goes_on;
}
