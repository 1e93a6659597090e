// The heap of the switch parser's texts: the host's own.
#include <cstdlib>

#include "dos/host/host.h"

void* dos_allocate(uint16_t size) { return malloc(size == 0 ? 1 : size); }

void dos_release(void* block) { free(block); }
