// WALK.COM: the walk floor of the DOS benchmark (floor.h): find first and
// find next over the tree, counting *.TXT, nothing else.
#include "floor.h"

extern "C" [[noreturn]] void real_start() { floor_walk::run<false>(); }
