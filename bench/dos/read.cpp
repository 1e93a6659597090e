// READ.COM: the read floor of the DOS benchmark (floor.h): the walk, and
// every file opened by its full path and read through 4096-byte reads.
#include "floor.h"

extern "C" [[noreturn]] void real_start() { floor_walk::run<true>(); }
