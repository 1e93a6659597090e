// The decision whether an environment block belongs to the calling process,
// made on the 16 bytes of its memory control block. Header-only, on plain
// bytes, so that the logic can be tested off DOS.
#pragma once

#include <cstdint>

// Offsets within a memory control block, the paragraph in front of the block.
constexpr uint8_t mcb_signature = 0;   // 'M', another block follows; 'Z', the last block
constexpr uint8_t mcb_owner = 1;       // segment of the owner's program segment prefix
constexpr uint8_t mcb_paragraphs = 3;  // size of the block in paragraphs

// The usable size in bytes of the environment block at `segment`, found
// through the parent's program segment prefix at `parent`, whose control
// block is `control`; 0 when the block cannot be taken as the parent's.
//
// The owner word is what tells the parent's block from another one. The
// signature only says whether more blocks follow: a command interpreter that
// keeps its environment at the top of memory has it in the last block ('Z'),
// and that block is as much the parent's as any other. A zero segment, a
// signature that is neither, a foreign owner or a zero size leave the block
// not located.
inline uint16_t parent_environment_size(uint16_t parent, uint16_t segment, const uint8_t* control)
{
    if (segment == 0) return 0;
    const uint8_t signature = control[mcb_signature];
    if (signature != 'M' && signature != 'Z') return 0;
    const uint16_t owner = static_cast<uint16_t>(control[mcb_owner] | control[mcb_owner + 1] << 8);
    if (owner != parent) return 0;
    const uint16_t paragraphs = static_cast<uint16_t>(control[mcb_paragraphs] | control[mcb_paragraphs + 1] << 8);
    if (paragraphs == 0) return 0;
    // Offsets are 16 bits: a block of 64 KiB or more is used up to 65520 bytes.
    return paragraphs < 0x1000 ? static_cast<uint16_t>(paragraphs * 16u) : 0xFFF0;
}
