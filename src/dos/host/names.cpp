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
bool is_plain_name_char(unsigned char c)
{
    if (c >= 128) return true;
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    return c == '-' || c == '@' || c == '_';
}

static char upcase_letter(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

static std::string upcased(const std::string& s)
{
    std::string u(s);
    for (char& c : u) c = upcase_letter(c);
    return u;
}

static bool all_plain(const std::string& s, size_t from, size_t to)
{
    for (size_t i = from; i < to; ++i)
        if (!is_plain_name_char(static_cast<unsigned char>(upcase_letter(s[i])))) return false;
    return true;
}

bool is_plain_83_name(const std::string& name)
{
    const size_t dot = name.find('.');
    if (dot == std::string::npos) return !name.empty() && name.size() <= 8 && all_plain(name, 0, name.size());
    if (dot == 0 || dot > 8) return false;
    const size_t ext_length = name.size() - dot - 1;
    if (ext_length == 0 || ext_length > 3) return false;
    return all_plain(name, 0, dot) && all_plain(name, dot + 1, name.size());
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

// The first `limit` plain characters of s[from, to), upper-cased.
static std::string plain_characters(const std::string& s, size_t from, size_t to, size_t limit)
{
    std::string out;
    for (size_t i = from; i < to && out.size() < limit; ++i) {
        const char c = upcase_letter(s[i]);
        if (is_plain_name_char(static_cast<unsigned char>(c))) out += c;
    }
    return out;
}

// The stem and extension an alias is made of: leading dots dropped, the base
// from the first six plain characters before the last dot, the extension from
// the first three plain characters after it.
static void alias_parts(const std::string& host_name, std::string& base, std::string& ext)
{
    size_t start = 0;
    while (start < host_name.size() && host_name[start] == '.') ++start;
    const size_t dot = host_name.rfind('.');
    const bool has_ext = dot != std::string::npos && dot >= start;
    const size_t base_end = has_ext ? dot : host_name.size();
    base = plain_characters(host_name, start, base_end, 6);
    ext = has_ext ? plain_characters(host_name, dot + 1, host_name.size(), 3) : std::string();
    if (base.empty()) base = "_";
}

std::vector<std::string> dos_names_for(const std::vector<std::string>& host_names)
{
    const size_t n = host_names.size();
    std::vector<std::string> result(n);
    const auto by_host_name = [&](size_t a, size_t b) { return host_names[a] < host_names[b]; };

    // Plain names first, so that an alias never takes a name a host entry
    // holds as it stands (an alias holds "~", which no plain name does). Of
    // plain names alike once upper-cased, the first in host byte order keeps
    // the name; sorted by name and then by host name, it leads its run.
    std::vector<size_t> plain;
    std::vector<size_t> needing_alias;
    plain.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        if (is_plain_83_name(host_names[i])) {
            result[i] = upcased(host_names[i]);
            plain.push_back(i);
        } else {
            needing_alias.push_back(i);
        }
    }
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
    if (needing_alias.empty()) return result;

    // Aliases are handed out in host byte order, the lowest free number for
    // each stem, remembered so that many names of one stem do not each count
    // up from 1. Only other aliases can hold an alias's name.
    std::sort(needing_alias.begin(), needing_alias.end(), by_host_name);
    std::unordered_set<std::string> taken;
    taken.reserve(needing_alias.size() * 2);
    std::unordered_map<std::string, uint32_t> next_number;
    for (size_t i : needing_alias) {
        std::string base, ext;
        alias_parts(host_names[i], base, ext);
        const std::string stem = base + "." + ext;
        uint32_t number = next_number.count(stem) ? next_number[stem] : 1;
        for (; number <= 999999; ++number) {
            const std::string digits = std::to_string(number);
            std::string candidate = base.substr(0, std::min(base.size(), 7 - digits.size())) + "~" + digits;
            if (!ext.empty()) candidate += "." + ext;
            if (taken.insert(candidate).second) {
                result[i] = std::move(candidate);
                break;
            }
        }
        next_number[stem] = number + 1;
    }
    return result;
}
