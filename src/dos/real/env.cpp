// The environment block of the calling process, reached through the program
// segment prefixes and edited in place in DOS memory.
#include "dos/dos.h"
#include "dos/real/mcb.h"
#include "dos/real/real.h"

void dos_locate_parent_environment(parent_environment& env)
{
    env.env_segment = 0;
    env.env_size = 0;
    const uint16_t parent = far_peek_word(psp_segment(), psp_parent);
    const uint16_t segment = far_peek_word(parent, psp_environment);
    if (segment == 0) return;
    const uint16_t control_segment = static_cast<uint16_t>(segment - 1);
    uint8_t control[mcb_paragraphs + 2];
    for (uint8_t i = 0; i < sizeof control; ++i) control[i] = far_peek(control_segment, i);
    env.env_size = parent_environment_size(parent, segment, control);
    if (env.env_size != 0) env.env_segment = segment;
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
