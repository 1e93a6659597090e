// The host layer's names: host names read in code page 437, their 8.3
// forms and the aliases of the names that have none, and the keys by which
// DOS names sort.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A UTF-8 text in code page 437 into out, each character read as the
// characters of host names are: one of 128 or more becomes its code page
// byte, upper-cased as DOS does; bytes below 128 stay. False when the text is
// not valid UTF-8 or holds a character the code page lacks (out is then of
// no use).
bool code_page_characters(std::string_view text, std::string& out);
// The 8.3 name a host name or a given path component is in DOS's characters
// (a to z upper-cased, a UTF-8 character as its code page 437 byte, upper-cased
// as DOS does, any other byte of 128 or more as that code page byte) into
// out, and its length; 0 when it is none: too long, two dots, a character no
// DOS name holds or the code page lacks, or a device name (NUL, CON, AUX,
// PRN, COM1 to COM4, LPT1 to LPT3, CLOCK$, with any extension).
size_t short_name_form(std::string_view name, char out[12]);
// True when a path component names a DOS device: its base, before any dot,
// is NUL, CON, AUX, PRN, COM1 to COM4, LPT1 to LPT3 or CLOCK$ in any case.
bool is_dos_device_name(std::string_view component);
// The 8.3-cut form of a DOS name component as DOS reads it, upper-cased
// unless asked not to ("longfilename.text" becomes "LONGFILE.TEX"); "." and
// ".." stay.
std::string component_short_form(const std::string& component, bool upcase = true);
// The same into out, without allocating; returns its length (at most 12).
size_t component_short_form(std::string_view component, bool upcase, char out[12]);

// A name of at most 15 bytes, after an optional lead byte, as two integers
// that order as the bytes do (a shorter name before any it begins): sorts of
// DOS names compare these instead of strings. No DOS name holds a zero byte.
struct name_key {
    uint64_t high, low;
    bool operator<(const name_key& o) const { return high != o.high ? high < o.high : low < o.low; }
    bool operator==(const name_key& o) const { return high == o.high && low == o.low; }
};
inline name_key key_of_name(std::string_view name, int lead = -1)
{
    unsigned char b[16] = {};
    size_t at = 0;
    if (lead >= 0) b[at++] = static_cast<unsigned char>(lead);
    const size_t n = name.size() < 16 - at ? name.size() : 16 - at;
    __builtin_memcpy(b + at, name.data(), n);
    uint64_t high, low;
    __builtin_memcpy(&high, b, 8);
    __builtin_memcpy(&low, b + 8, 8);
    if constexpr (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__) {
        high = __builtin_bswap64(high);
        low = __builtin_bswap64(low);
    }
    return name_key{high, low};
}

// The DOS names of a directory's host names, in the order given. A name that
// is an 8.3 name in DOS's characters (short_name_form) keeps it when
// its reading keeps that form; of names alike, the one
// that is the name byte for byte, else the first in host byte order. Any
// other name gets an alias made from its own host name alone, BASE~HHH.EXT
// (the first four characters of the base, three digits of a hash of the
// whole name, the extension's first three), never a name that an entry has
// or could have (its short_name_form); of two names whose aliases are the
// same, the one lower in host byte order keeps it and the other takes a
// further one of its own. The order the names are given in changes nothing.
// A name for which no alias is free gets an empty DOS name and is never
// delivered.
std::vector<std::string> short_names_for(const std::vector<std::string>& host_names);
// The same into result, which keeps its capacity from one call to the next.
// True when two host names have the same short_name_form.
bool short_names_for(const std::vector<std::string>& host_names, std::vector<std::string>& result);
