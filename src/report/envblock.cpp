// The environment block of the calling process: reading one variable and
// replacing, adding or removing one, in place.
//
// The block is a list of NAME=value entries, each ended by a NUL, and the list
// is ended by an empty entry; everything after that terminator up to env_size
// is free. All access goes through dos_env_peek and dos_env_poke at offsets
// below env_size, so the same logic runs on a real block and on a memory image.
// Every scan is bounded by env_size: a block whose terminator does not lie
// inside it is treated as not located (reads give empty, sets give false), and
// nothing at or beyond env_size is ever read or written.
#include "report/report.h"
#include "support/strings.h"

static bool block_located(const parent_environment& env) { return env.env_segment != 0 && env.env_size != 0; }

// The name as it is searched and written: upper case, ending in "=". False
// when the name is empty, holds a NUL (which would split the entry), or is
// longer than any name a DOS command line can set (126 characters and "=").
static bool prepare_env_name(text_view name, text<127>& prepared)
{
    if (name.empty()) return false;
    for (uint16_t i = 0; i < name.length; ++i)
        if (name[i] == 0) return false;
    upcase_ascii(name, prepared);
    if (prepared.length < name.length) return false;
    if (prepared[static_cast<uint8_t>(prepared.length - 1)] != '=') {
        if (prepared.length == prepared.max) return false;
        prepared.append_char('=');
    }
    return true;
}

int32_t find_env_entry(const parent_environment& env, text_view name)
{
    text<127> prepared;
    if (!prepare_env_name(name, prepared)) return -1;
    return find_env_prefix(env, prepared);
}

void get_parent_variable(const parent_environment& env, text_view name, text_ref out)
{
    out.clear();
    text<127> prepared;
    if (!block_located(env) || !prepare_env_name(name, prepared)) return;
    if (env_used_length(env) < 0) return;
    const int32_t entry = find_env_prefix(env, prepared);
    if (entry >= 0) copy_env_value(env, static_cast<uint16_t>(entry + prepared.length), out);
}

bool set_parent_variable(const parent_environment& env, text_view name, text_view value)
{
    return place_parent_variable(env, name, value).result == env_set_done;
}

env_set_outcome place_parent_variable(const parent_environment& env, text_view name, text_view value)
{
    text<127> prepared;
    if (!block_located(env)) return env_set_outcome{env_set_not_located, dos_ok};
    if (!prepare_env_name(name, prepared)) return env_set_outcome{env_set_bad_name, dos_ok};
    int32_t used = env_used_length(env);
    if (used < 0) return env_set_outcome{env_set_not_located, dos_ok};
    // A value holds no NUL: the part after one would become an entry of its own.
    uint16_t value_length = 0;
    while (value_length < value.length && value[value_length] != 0) ++value_length;
    value = value.first(value_length);

    const int32_t entry = find_env_prefix(env, prepared);
    const int32_t need = static_cast<int32_t>(prepared.length) + value.length;
    int32_t old = 0;
    int32_t extra = 1;
    if (entry >= 0) {
        old = skip_env_entry(env, static_cast<uint16_t>(entry)) - entry;
        extra = 0;
    }
    // After the change the terminating empty entry must lie inside the block.
    if (!value.empty() && used + need + extra >= static_cast<int32_t>(env.env_size) + old)
        return env_set_outcome{env_set_no_room, dos_ok};

    if (entry >= 0) {
        // The entries after this one, up to the terminator, move down over it.
        for (int32_t from = entry + old + 1; from < used; ++from)
            dos_env_poke(env, static_cast<uint16_t>(from - old - 1), dos_env_peek(env, static_cast<uint16_t>(from)));
        used -= old + 1;
    }
    if (!value.empty()) {
        for (uint16_t i = 0; i < prepared.length; ++i)
            dos_env_poke(env, static_cast<uint16_t>(used + i), static_cast<uint8_t>(prepared[static_cast<uint8_t>(i)]));
        used += prepared.length;
        for (uint16_t i = 0; i < value.length; ++i) dos_env_poke(env, static_cast<uint16_t>(used + i), value[i]);
        used += value.length;
    }
    // The entry's NUL, the terminator and the free space.
    for (int32_t at = used; at < env.env_size; ++at) dos_env_poke(env, static_cast<uint16_t>(at), 0);
    // A change the platform could not make lasting is no change made.
    const uint8_t error = dos_env_commit(env);
    return env_set_outcome{error == dos_ok ? env_set_done : env_set_not_written, error};
}
