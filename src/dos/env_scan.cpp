// The scan of an environment block, shared by both platform layers and the
// core: the calling process's block, and on DOS the program's own.
//
// The block is a list of NAME=value entries, each ended by a NUL, and the list
// is ended by an empty entry. Every read goes through dos_env_peek, which
// gives 0 at and beyond env_size and reads nothing there, so a block whose
// terminator does not lie inside it ends at env_size as if one stood there.
#include "dos/dos.h"

static bool block_located(const parent_environment& env) { return env.env_segment != 0 && env.env_size != 0; }

int32_t skip_env_entry(const parent_environment& env, uint16_t offset)
{
    uint32_t at = offset;
    if (!block_located(env)) return env.env_size;
    while (dos_env_peek(env, static_cast<uint16_t>(at)) != 0) ++at;
    return static_cast<int32_t>(at);
}

int32_t env_used_length(const parent_environment& env)
{
    if (!block_located(env)) return -1;
    int32_t at = 0;
    while (at < env.env_size) {
        if (dos_env_peek(env, static_cast<uint16_t>(at)) == 0) return at;
        at = skip_env_entry(env, static_cast<uint16_t>(at)) + 1;
    }
    return -1;  // no terminating empty entry inside the block
}

int32_t find_env_prefix(const parent_environment& env, text_view prefix)
{
    if (!block_located(env)) return -1;
    int32_t at = 0;
    while (at < env.env_size && dos_env_peek(env, static_cast<uint16_t>(at)) != 0) {
        uint16_t i = 0;
        // The prefix holds no NUL, so it never matches at or past env_size.
        while (i < prefix.length && dos_env_peek(env, static_cast<uint16_t>(at + i)) == prefix[i]) ++i;
        if (i == prefix.length) return at;
        at = skip_env_entry(env, static_cast<uint16_t>(at)) + 1;
    }
    return -1;
}

void copy_env_value(const parent_environment& env, uint16_t offset, text_ref out)
{
    out.clear();
    if (!block_located(env)) return;
    uint32_t at = offset;
    for (uint16_t n = 0; n < 255; ++n, ++at) {
        const uint8_t c = dos_env_peek(env, static_cast<uint16_t>(at));
        if (c == 0) break;
        out.append_char(static_cast<char>(c));
    }
}
