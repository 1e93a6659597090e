// A first-fit heap over a fixed arena, for the switch parser's texts.
//
// The arena is a chain of blocks that covers it exactly. Each block begins
// with a 16-bit header: the block's size in bytes, header included (even, at
// least 4), with bit 0 set while the block is in use. Freed blocks merge with
// free neighbours at once, so no two free blocks are ever adjacent.
// Header-only, on plain bytes, so that the logic can be tested off DOS.
#pragma once

#include <cstdint>

struct heap_arena {
    uint8_t* base;  // 2-aligned
    uint16_t size;  // even, covered by the chain
};

constexpr uint16_t arena_block_in_use = 1;

inline uint16_t& arena_header(const heap_arena& a, uint16_t at)
{
    return *reinterpret_cast<uint16_t*>(a.base + at);
}

inline void arena_start(heap_arena& a, uint8_t* base, uint16_t size)
{
    a.base = base;
    a.size = static_cast<uint16_t>(size & ~1u);
    if (a.size >= 4) arena_header(a, 0) = a.size;
    else a.size = 0;
}

// A block of at least size bytes, 2-aligned, or null when no free block holds it.
inline void* arena_allocate(heap_arena& a, uint16_t size)
{
    if (size > a.size) return nullptr;
    uint16_t need = static_cast<uint16_t>(((size + 1u) & ~1u) + 2u);
    if (need < 4) need = 4;
    for (uint16_t at = 0; at < a.size;) {
        const uint16_t header = arena_header(a, at);
        const uint16_t length = static_cast<uint16_t>(header & ~arena_block_in_use);
        if (!(header & arena_block_in_use) && length >= need) {
            if (length - need >= 4) {
                arena_header(a, static_cast<uint16_t>(at + need)) = static_cast<uint16_t>(length - need);
                arena_header(a, at) = static_cast<uint16_t>(need | arena_block_in_use);
            } else {
                arena_header(a, at) = static_cast<uint16_t>(length | arena_block_in_use);
            }
            return a.base + at + 2;
        }
        at = static_cast<uint16_t>(at + length);
    }
    return nullptr;
}

// Gives a block back; a pointer that is not a block in use (null, foreign,
// already released) is ignored.
inline void arena_release(heap_arena& a, void* block)
{
    const uint8_t* p = static_cast<const uint8_t*>(block);
    if (!p || p < a.base + 2 || p >= a.base + a.size) return;
    const uint16_t target = static_cast<uint16_t>(p - a.base - 2);
    uint16_t previous = a.size;  // none
    uint16_t at = 0;
    while (at < target) {
        previous = at;
        at = static_cast<uint16_t>(at + (arena_header(a, at) & ~arena_block_in_use));
    }
    if (at != target || !(arena_header(a, at) & arena_block_in_use)) return;
    uint16_t length = static_cast<uint16_t>(arena_header(a, at) & ~arena_block_in_use);
    const uint16_t next = static_cast<uint16_t>(at + length);
    if (next < a.size && !(arena_header(a, next) & arena_block_in_use))
        length = static_cast<uint16_t>(length + arena_header(a, next));
    if (previous != a.size && !(arena_header(a, previous) & arena_block_in_use)) {
        at = previous;
        length = static_cast<uint16_t>(length + arena_header(a, previous));
    }
    arena_header(a, at) = length;
}
