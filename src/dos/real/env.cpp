// The environment block of the calling process, reached through the program
// segment prefixes and edited in place in DOS memory.
#include "dos/dos.h"
#include "dos/real/real.h"

void dos_locate_parent_environment(parent_environment& env)
{
    env.env_segment = 0;
    env.env_size = 0;
    const uint16_t parent = far_peek_word(psp_segment(), psp_parent);
    const uint16_t segment = far_peek_word(parent, psp_environment);
    if (segment == 0) return;
    const uint16_t control = static_cast<uint16_t>(segment - 1);
    // Only a block that is not the last one and belongs to the parent: a 'Z'
    // block or a foreign owner means the word at 2Ch is not this block's.
    if (far_peek(control, 0) != 'M' || far_peek_word(control, 1) != parent) return;
    const uint16_t paragraphs = far_peek_word(control, 3);
    if (paragraphs == 0) return;
    env.env_segment = segment;
    // Offsets are 16 bits: a block of 64 KiB or more is used up to 65520 bytes.
    env.env_size = paragraphs < 0x1000 ? static_cast<uint16_t>(paragraphs * 16u) : 0xFFF0;
}

uint8_t dos_env_peek(const parent_environment& env, uint16_t offset)
{
    if (env.env_segment == 0 || offset >= env.env_size) return 0;
    return far_peek(env.env_segment, offset);
}

void dos_env_poke(const parent_environment& env, uint16_t offset, uint8_t value)
{
    if (env.env_segment == 0 || offset >= env.env_size) return;
    far_poke(env.env_segment, offset, value);
}

// The block has been changed in place already.
uint8_t dos_env_commit(const parent_environment&) { return dos_ok; }
