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

bool is_plain_83_name(const std::string& name)
{
    const size_t n = name.size();
    if (n == 0 || n > 12) return false;
    size_t dot = std::string::npos;
    for (size_t i = 0; i < n; ++i) {
        const char c = name[i];
        if (c == '.') {
            if (dot != std::string::npos) return false;
            dot = i;
        } else if (!is_plain_name_char(static_cast<unsigned char>(upcase_letter(c)))) {
            return false;
        }
    }
    if (dot == std::string::npos) return n <= 8;
    return dot >= 1 && dot <= 8 && n - dot - 1 >= 1 && n - dot - 1 <= 3;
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
    bool any_lower = false, any_upper = false;
    for (size_t i = 0; i < n; ++i) {
        const std::string& name = host_names[i];
        if (is_plain_83_name(name)) {
            std::string& u = result[i];
            u = name;
            for (char& c : u) {
                if (c >= 'a' && c <= 'z') {
                    c = static_cast<char>(c - 32);
                    any_lower = true;
                } else if (c >= 'A' && c <= 'Z') {
                    any_upper = true;
                }
            }
            plain.push_back(i);
        } else {
            needing_alias.push_back(i);
        }
    }
    // Host names are unique, so two upper-case alike only when one has a
    // small letter where the other has the capital: without both kinds of
    // letter among the plain names, none are alike.
    if (any_lower && any_upper) {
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
