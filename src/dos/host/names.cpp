// 8.3 names for host names: the plain ones as they stand, upper-cased, every
// other one under a deterministic alias BASE~N.EXT.
#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "dos/host/host.h"

// The characters a delivered name may hold as it stands. DOS allows more in
// a name (! # $ % & ' ( ) ^ ` { } ~), but a POSIX shell gives every one of
// them a meaning, as it does to blank, * ? [ ] " \ ; | < > and the rest, so a
// host name holding one is delivered under an alias the user can type
// unquoted. Bytes 128 to 255 are letters of the code page and stay.
static constexpr bool plain_by_rule(unsigned c)
{
    if (c >= 128) return true;
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    return c == '-' || c == '@' || c == '_';
}

namespace {
struct plain_table {
    bool plain[256];
    constexpr plain_table() : plain{}
    {
        for (unsigned c = 0; c < 256; ++c) plain[c] = plain_by_rule(c);
    }
};
constexpr plain_table plain_chars;
}  // namespace

bool is_plain_name_char(unsigned char c) { return plain_chars.plain[c]; }

static char upcase_letter(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// The name upper-cased into out when it is a valid 8.3 name of plain
// characters, and its length; 0 when it is not one. Tells whether it held a
// small letter or a capital.
static size_t plain_83_form(const std::string& name, char out[12], bool& small, bool& capital)
{
    const size_t n = name.size();
    if (n == 0 || n > 12) return 0;
    size_t dot = n;
    for (size_t i = 0; i < n; ++i) {
        char c = name[i];
        if (c == '.') {
            if (dot != n) return 0;
            dot = i;
        } else {
            if (c >= 'a' && c <= 'z') {
                c = static_cast<char>(c - 32);
                small = true;
            } else if (c >= 'A' && c <= 'Z') {
                capital = true;
            } else if (!is_plain_name_char(static_cast<unsigned char>(c))) {
                return 0;
            }
        }
        out[i] = c;
    }
    if (dot == n) return n <= 8 ? n : 0;
    return dot >= 1 && dot <= 8 && n - dot - 1 >= 1 && n - dot - 1 <= 3 ? n : 0;
}

bool is_plain_83_name(const std::string& name)
{
    char form[12];
    bool small = false, capital = false;
    return plain_83_form(name, form, small, capital) != 0;
}

size_t dos_component_form(std::string_view component, bool upcase, char out[12])
{
    if (component == "." || component == "..") {
        component.copy(out, component.size());
        return component.size();
    }
    size_t length = 0;
    const auto put = [&](char c) { out[length++] = upcase ? upcase_letter(c) : c; };
    const size_t dot = component.find('.');
    for (size_t i = 0; i < component.size() && i < dot && i < 8; ++i) put(component[i]);
    if (dot != std::string_view::npos) {
        const size_t next = component.find('.', dot + 1);
        const size_t end = next == std::string_view::npos ? component.size() : next;
        if (end > dot + 1) {
            out[length++] = '.';
            for (size_t i = dot + 1; i < end && i < dot + 4; ++i) put(component[i]);
        }
    }
    return length;
}

std::string dos_component_form(const std::string& component, bool upcase)
{
    char form[12];
    return std::string(form, dos_component_form(component, upcase, form));
}

// The first `limit` plain characters of s[from, to), upper-cased, into out;
// returns how many.
static size_t plain_characters(const std::string& s, size_t from, size_t to, size_t limit, char* out)
{
    size_t count = 0;
    for (size_t i = from; i < to && count < limit; ++i) {
        const char c = upcase_letter(s[i]);
        if (is_plain_name_char(static_cast<unsigned char>(c))) out[count++] = c;
    }
    return count;
}

namespace {
// The stem and extension an alias is made of: leading dots dropped, the base
// from the first six plain characters before the last dot, the extension from
// the first three plain characters after it.
struct alias_parts {
    char base[6];
    size_t base_length;
    char ext[3];
    size_t ext_length;

    explicit alias_parts(const std::string& host_name)
    {
        size_t start = 0;
        while (start < host_name.size() && host_name[start] == '.') ++start;
        const size_t dot = host_name.rfind('.');
        const bool has_ext = dot != std::string::npos && dot >= start;
        const size_t base_end = has_ext ? dot : host_name.size();
        base_length = plain_characters(host_name, start, base_end, 6, base);
        ext_length = has_ext ? plain_characters(host_name, dot + 1, host_name.size(), 3, ext) : 0;
        if (base_length == 0) {
            base[0] = '_';
            base_length = 1;
        }
    }
    // BASE.EXT (the dot also without an extension): what numbers count by.
    name_key stem() const
    {
        char t[10];
        __builtin_memcpy(t, base, base_length);
        t[base_length] = '.';
        __builtin_memcpy(t + base_length + 1, ext, ext_length);
        return key_of_name(std::string_view(t, base_length + 1 + ext_length));
    }
    // BASE~N.EXT, the base cut so that the name part keeps eight characters;
    // returns its length.
    size_t alias(uint32_t number, char out[12]) const
    {
        char digits[7];
        size_t d = 0;
        for (uint32_t v = number; v > 0 || d == 0; v /= 10) digits[d++] = static_cast<char>('0' + v % 10);
        const size_t kept = base_length < 7 - d ? base_length : 7 - d;
        size_t n = 0;
        for (size_t i = 0; i < kept; ++i) out[n++] = base[i];
        out[n++] = '~';
        while (d > 0) out[n++] = digits[--d];
        if (ext_length > 0) {
            out[n++] = '.';
            for (size_t i = 0; i < ext_length; ++i) out[n++] = ext[i];
        }
        return n;
    }
};

struct key_hash {
    size_t operator()(const name_key& k) const { return static_cast<size_t>((k.high * 0x9E3779B97F4A7C15ull) ^ k.low); }
};

// The aliases one directory has handed out, and the next number to try for
// each stem. Most directories need one or two, looked through in turn; a
// directory of many is hashed.
struct alias_book {
    bool hashed;
    std::vector<name_key> few_taken;
    std::vector<std::pair<name_key, uint32_t>> few_numbers;
    std::unordered_set<name_key, key_hash> taken;
    std::unordered_map<name_key, uint32_t, key_hash> numbers;

    explicit alias_book(size_t aliases) : hashed(aliases > 16)
    {
        if (hashed) taken.reserve(aliases * 2);
    }
    // True when the name was free; it is taken now.
    bool take(const name_key& name)
    {
        if (hashed) return taken.insert(name).second;
        for (const name_key& t : few_taken)
            if (t == name) return false;
        few_taken.push_back(name);
        return true;
    }
    uint32_t next_number(const name_key& stem) const
    {
        if (hashed) {
            const auto it = numbers.find(stem);
            return it == numbers.end() ? 1 : it->second;
        }
        for (const auto& [s, n] : few_numbers)
            if (s == stem) return n;
        return 1;
    }
    void set_next_number(const name_key& stem, uint32_t number)
    {
        if (hashed) {
            numbers[stem] = number;
            return;
        }
        for (auto& [s, n] : few_numbers)
            if (s == stem) {
                n = number;
                return;
            }
        few_numbers.emplace_back(stem, number);
    }
};
}  // namespace

std::vector<std::string> dos_names_for(const std::vector<std::string>& host_names)
{
    std::vector<std::string> result;
    dos_names_for(host_names, result);
    return result;
}

void dos_names_for(const std::vector<std::string>& host_names, std::vector<std::string>& result)
{
    const size_t n = host_names.size();
    result.resize(n);
    for (std::string& r : result) r.clear();
    const auto by_host_name = [&](size_t a, size_t b) { return host_names[a] < host_names[b]; };

    // Plain names first, so that an alias never takes a name a host entry
    // holds as it stands (an alias holds "~", which no plain name does). Of
    // plain names alike once upper-cased, the first in host byte order keeps
    // the name; sorted by name and then by host name, it leads its run.
    // Kept from one directory to the next, so that a walk does not allocate them again.
    static std::vector<size_t> plain;
    static std::vector<size_t> needing_alias;
    plain.clear();
    needing_alias.clear();
    bool any_small = false, any_capital = false;
    for (size_t i = 0; i < n; ++i) {
        char form[12];
        if (const size_t length = plain_83_form(host_names[i], form, any_small, any_capital)) {
            result[i].assign(form, length);
            plain.push_back(i);
        } else {
            needing_alias.push_back(i);
        }
    }
    // Host names are unique, so two upper-case alike only when one has a
    // small letter where the other has the capital: without both kinds of
    // letter among the plain names, none are alike.
    if (any_small && any_capital) {
        std::vector<name_key> keys(n);
        for (size_t i : plain) keys[i] = key_of_name(result[i]);
        std::sort(plain.begin(), plain.end(), [&](size_t a, size_t b) {
            if (!(keys[a] == keys[b])) return keys[a] < keys[b];
            return host_names[a] < host_names[b];
        });
        for (size_t k = 1; k < plain.size(); ++k) {
            if (result[plain[k]] == result[plain[k - 1]]) needing_alias.push_back(plain[k]);
        }
        for (size_t k = plain.size(); k-- > 1;)
            if (result[plain[k]] == result[plain[k - 1]]) result[plain[k]].clear();
    }
    if (needing_alias.empty()) return;

    // Aliases are handed out in host byte order, the lowest free number for
    // each stem, remembered so that many names of one stem do not each count
    // up from 1. Only other aliases can hold an alias's name.
    std::sort(needing_alias.begin(), needing_alias.end(), by_host_name);
    alias_book book(needing_alias.size());
    for (size_t i : needing_alias) {
        const alias_parts parts(host_names[i]);
        const name_key stem = parts.stem();
        uint32_t number = book.next_number(stem);
        for (; number <= 999999; ++number) {
            char candidate[12];
            const size_t length = parts.alias(number, candidate);
            if (book.take(key_of_name(std::string_view(candidate, length)))) {
                result[i].assign(candidate, length);
                break;
            }
        }
        book.set_next_number(stem, number + 1);
    }
}
