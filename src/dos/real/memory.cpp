// The heap of the switch parser's texts: a static arena in the zeroed data.
//
// What it must hold: at most 81 switch texts and 31 parameters, all cut from
// one source line of at most 255 characters, so under 255 text bytes in at
// most 112 blocks; a block costs its header (2) and at most one byte of
// rounding, so 255 + 112 * 3 = 591 bytes at worst. 1024 bytes leave room for
// the holes a re-parse leaves before its texts are released.
#include "dos/dos.h"
#include "dos/real/arena.h"

static uint8_t arena_bytes[1024] __attribute__((aligned(2)));
static heap_arena arena;

void* dos_allocate(uint16_t size)
{
    if (arena.size == 0) arena_start(arena, arena_bytes, sizeof arena_bytes);
    return arena_allocate(arena, size);
}

void dos_release(void* block) { arena_release(arena, block); }
