// 8.3 names for host names: a name that is one, in the characters DOS gives
// it (upper case, code page 437), keeps that name; every other one gets an
// alias BASE~HHH.EXT made from its own host name, which no entry of the
// directory has or could have.
#include <algorithm>
#include <unordered_set>

#include "dos/host/host.h"

// The characters a delivered name may hold as it stands. DOS allows more in
// a name (! # $ % & ' ( ) ^ ` { } ~), but a host name holding one is
// delivered under an alias the user can type unquoted, unless it already is
// an upper-case DOS name that holds none a POSIX shell gives a meaning to.
// Bytes 128 to 255 are letters of the code page and stay.
static constexpr bool plain_by_rule(unsigned c)
{
    if (c >= 128) return true;
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    return c == '-' || c == '@' || c == '_';
}

// The other characters DOS takes in a file name.
static constexpr bool special_by_rule(unsigned c)
{
    for (const char* p = "!#$%&'()^`{}~"; *p; ++p)
        if (c == static_cast<unsigned char>(*p)) return true;
    return false;
}

// Of those, the ones a POSIX shell gives a meaning to, inside double quotes
// ($ ` and, in an interactive bash, !) or in a word of their own: a name
// holding one is never delivered under that name, whatever its case, since
// a command that hands a hit to the shell ("$(kozpath ""~"")") would have it
// expand A$B.TXT to A.TXT, or run the command ID of Q`ID`.TXT. The rest of what the shell reads so (blank,
// " \ ; | < > * ? [ ]) is in no DOS name at all; % ^ ~ mean nothing there.
static constexpr bool shell_by_rule(unsigned c)
{
    for (const char* p = "!#$&'()`{}"; *p; ++p)
        if (c == static_cast<unsigned char>(*p)) return true;
    return false;
}

namespace {

// Code page 437 above 127, as Unicode code points.
constexpr uint16_t cp437_high[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// The upper case DOS gives the letters of code page 437 (its US table): a
// letter with a capital of its own takes it, the others their plain capital.
struct upcase_table {
    unsigned char upper[256];
    constexpr upcase_table() : upper{}
    {
        for (unsigned c = 0; c < 256; ++c) upper[c] = static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 32 : c);
        constexpr unsigned char pairs[][2] = {
            {0x81, 0x9A}, {0x82, 0x90}, {0x83, 'A'}, {0x84, 0x8E}, {0x85, 'A'}, {0x86, 0x8F}, {0x87, 0x80},
            {0x88, 'E'},  {0x89, 'E'},  {0x8A, 'E'}, {0x8B, 'I'},  {0x8C, 'I'}, {0x8D, 'I'},  {0x91, 0x92},
            {0x93, 'O'},  {0x94, 0x99}, {0x95, 'O'}, {0x96, 'U'},  {0x97, 'U'}, {0x98, 'Y'},  {0xA0, 'A'},
            {0xA1, 'I'},  {0xA2, 'O'},  {0xA3, 'U'}, {0xA4, 0xA5},
        };
        for (const auto& p : pairs) upper[p[0]] = p[1];
    }
};
constexpr upcase_table dos_upcase;

bool is_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// What one character of a host name is in a DOS name.
enum unit_kind : uint8_t {
    unit_plain,    // a character a delivered name holds as it stands
    unit_special,  // one DOS takes in a name, but a shell gives a meaning
    unit_dot,
    unit_invalid,  // one no DOS name holds (blank, *, ?, a control character ...)
    unit_lossy,    // a character code page 437 does not have: "_"
};
struct name_unit {
    unsigned char c;  // the DOS byte, upper case
    unit_kind kind;
    uint8_t bytes;  // how many bytes of the host name it took
};

struct ascii_info {
    unsigned char upper;
    unit_kind kind;
};
struct ascii_table {
    ascii_info info[128];
    constexpr ascii_table() : info{}
    {
        for (unsigned b = 0; b < 128; ++b) {
            const unsigned c = b >= 'a' && b <= 'z' ? b - 32 : b;
            info[b].upper = static_cast<unsigned char>(c);
            info[b].kind = c == '.'             ? unit_dot
                           : plain_by_rule(c)   ? unit_plain
                           : special_by_rule(c) ? unit_special
                                                : unit_invalid;
        }
    }
};
constexpr ascii_table ascii_kinds;

// The same as bits, for the loop over an ASCII name.
constexpr uint8_t code_not_plain = 1, code_dot = 2, code_special = 4, code_small = 8, code_capital = 16,
                  code_shell = 32;
struct ascii_code_table {
    uint8_t code[128];
    unsigned char upper[128];
    constexpr ascii_code_table() : code{}, upper{}
    {
        for (unsigned b = 0; b < 128; ++b) {
            const ascii_info& a = ascii_kinds.info[b];
            upper[b] = a.upper;
            code[b] = static_cast<uint8_t>((a.kind != unit_plain ? code_not_plain : 0) | (a.kind == unit_dot ? code_dot : 0) |
                                           (a.kind == unit_special ? code_special : 0) |
                                           (shell_by_rule(b) ? code_shell : 0) |
                                           (b >= 'a' && b <= 'z' ? code_small : 0) | (b >= 'A' && b <= 'Z' ? code_capital : 0));
        }
    }
};
constexpr ascii_code_table ascii_codes;


// The character at s[at]. A UTF-8 sequence is one character, which becomes
// its code page 437 byte or, when the code page lacks it, "_"; a byte that
// begins no UTF-8 sequence is taken as a code page 437 byte itself, so that a
// delivered name read back is the same name.
name_unit unit_at(std::string_view s, size_t at)
{
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[at + k]); };
    const unsigned char b0 = b(0);
    if (b0 < 0x80) return {ascii_kinds.info[b0].upper, ascii_kinds.info[b0].kind, 1};
    const size_t left = s.size() - at;
    uint32_t cp = 0;
    uint8_t n = 0;
    if (b0 >= 0xC2 && b0 <= 0xDF && left >= 2 && is_continuation(b(1))) {
        cp = (b0 & 0x1Fu) << 6 | (b(1) & 0x3Fu);
        n = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF && left >= 3 && is_continuation(b(1)) && is_continuation(b(2)) &&
               !(b0 == 0xE0 && b(1) < 0xA0) && !(b0 == 0xED && b(1) >= 0xA0)) {
        cp = (b0 & 0x0Fu) << 12 | (b(1) & 0x3Fu) << 6 | (b(2) & 0x3Fu);
        n = 3;
    } else if (b0 >= 0xF0 && b0 <= 0xF4 && left >= 4 && is_continuation(b(1)) && is_continuation(b(2)) &&
               is_continuation(b(3)) && !(b0 == 0xF0 && b(1) < 0x90) && !(b0 == 0xF4 && b(1) >= 0x90)) {
        cp = (b0 & 0x07u) << 18 | (b(1) & 0x3Fu) << 12 | (b(2) & 0x3Fu) << 6 | (b(3) & 0x3Fu);
        n = 4;
    }
    if (n == 0) return {dos_upcase.upper[b0], unit_plain, 1};
    for (unsigned i = 0; i < 128; ++i)
        if (cp437_high[i] == cp) return {dos_upcase.upper[0x80 + i], unit_plain, n};
    return {'_', unit_lossy, n};
}

// The names DOS gives its devices: a file name whose base is one of them
// names the device whatever its extension, so no file has it.
bool is_device_base(const char* base, size_t length)
{
    if (length < 3 || length > 6 || (base[0] != 'A' && base[0] != 'C' && base[0] != 'N' && base[0] != 'P' && base[0] != 'L'))
        return false;
    static constexpr const char* devices[] = {"AUX",  "CON",  "NUL",  "PRN",  "COM1", "COM2",  "COM3",
                                              "COM4", "LPT1", "LPT2", "LPT3", "CLOCK$"};
    for (const char* d : devices)
        if (__builtin_strlen(d) == length && __builtin_memcmp(d, base, length) == 0) return true;
    return false;
}

// A host name read as a DOS name: the 8.3 name it is in DOS's characters
// (length 0 when it is none), whether the host name is that name byte for
// byte, and which of the characters beyond the plain ones it holds.
struct name_reading {
    char form[12];
    uint8_t length;
    bool exact;
    bool special;  // one DOS takes that a plain name does not hold
    bool shell;    // one of those a shell gives a meaning to (shell_by_rule)
    bool tilde;    // the name holds a "~", as an alias does

    // True when the host name may be delivered under its form.
    bool keeps_form() const { return length != 0 && !shell && (exact || !special); }
};

// read_name for a name with a byte of 128 or more.
void read_any_name(std::string_view name, name_reading& r, bool& small, bool& capital, bool& high)
{
    const size_t n = name.size();
    char* const form = r.form;
    size_t length = 0, dot = 0, base_length = 0;
    uint8_t seen = 0;  // the ascii_codes bits of every ASCII byte
    bool exact = true, high_here = false;
    for (size_t at = 0; at < n;) {
        const unsigned char raw = static_cast<unsigned char>(name[at]);
        name_unit u;
        if (raw < 0x80) {
            const ascii_info& a = ascii_kinds.info[raw];
            u = name_unit{a.upper, a.kind, 1};
            seen |= ascii_codes.code[raw];
            exact &= a.upper == raw;
        } else {
            u = unit_at(name, at);
            high_here = true;
            exact &= u.bytes == 1 && u.c == raw;
        }
        at += u.bytes;
        if (u.kind >= unit_invalid) return;
        if (u.kind == unit_dot) {
            if (dot != 0 || length == 0) return;
            base_length = length;
            dot = length + 1;
        } else {
            if (dot == 0 ? length == 8 : length - dot == 3) return;
            if (u.kind == unit_special) {
                r.special = true;
                r.tilde |= u.c == '~';
            }
        }
        form[length++] = static_cast<char>(u.c);
    }
    if (dot == 0) base_length = length;
    if (dot != 0 && length == dot) return;
    if (is_device_base(form, base_length)) return;
    r.length = static_cast<uint8_t>(length);
    r.exact = exact;
    r.shell = (seen & code_shell) != 0;
    small |= (seen & code_small) != 0;
    capital |= (seen & code_capital) != 0;
    high |= high_here;
}

void read_name(std::string_view name, name_reading& r, bool& small, bool& capital, bool& high)
{
    r.length = 0;
    r.exact = false;
    r.special = false;
    r.shell = false;
    r.tilde = false;
    const size_t n = name.size();
    if (n == 0 || n > 48) return;
    // Most names are ASCII, read here a byte at a time, the base and then the
    // extension; any other goes the long way, a character at a time.
    char* const form = r.form;
    const char* const chars = name.data();
    size_t at = 0, length = 0, base_length = 0;
    uint8_t seen = 0;  // the ascii_codes bits of every byte
    for (size_t field = 0, limit = 8; field < 2; ++field, limit = length + 3) {
        for (; at < n; ++at) {
            const unsigned char raw = static_cast<unsigned char>(chars[at]);
            if (raw >= 0x80) return read_any_name(name, r, small, capital, high);
            const uint8_t code = ascii_codes.code[raw];
            seen |= code;
            if (code & code_not_plain) {
                if (code & code_dot) break;
                if (!(code & code_special)) return;
            }
            if (length == limit) return;
            form[length++] = static_cast<char>(ascii_codes.upper[raw]);
        }
        if (field == 0) base_length = length;
        if (at == n) break;
        // A dot: one, after a base of at least one character, before an
        // extension of at least one.
        if (field == 1 || length == 0 || at + 1 == n) return;
        form[length++] = '.';
        ++at;
        seen &= static_cast<uint8_t>(~code_dot);
    }
    if (is_device_base(form, base_length)) return;
    if (seen & code_special) {
        r.special = true;
        r.shell = (seen & code_shell) != 0;
        r.tilde = __builtin_memchr(form, '~', length) != nullptr;
    }
    r.length = static_cast<uint8_t>(length);
    r.exact = !(seen & code_small);  // only a small letter changes
    small |= (seen & code_small) != 0;
    capital |= (seen & code_capital) != 0;
}
}  // namespace


bool code_page_characters(std::string_view text, std::string& out)
{
    out.clear();
    for (size_t at = 0; at < text.size();) {
        const unsigned char raw = static_cast<unsigned char>(text[at]);
        if (raw < 0x80) {
            out += static_cast<char>(raw);
            ++at;
            continue;
        }
        const name_unit u = unit_at(text, at);
        if (u.bytes == 1 || u.kind == unit_lossy) return false;
        out += static_cast<char>(u.c);
        at += u.bytes;
    }
    return true;
}

bool is_dos_device_name(std::string_view component)
{
    char base[6];
    size_t length = 0;
    for (const char c : component) {
        if (c == '.') break;
        if (length == sizeof base) return false;
        base[length++] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
    }
    return is_device_base(base, length);
}

static char upcase_letter(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

size_t dos_name_form(std::string_view name, char out[12])
{
    name_reading r;
    bool small = false, capital = false, high = false;
    read_name(name, r, small, capital, high);
    __builtin_memcpy(out, r.form, r.length);
    return r.length;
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

// The first `limit` characters of s[from, to) an alias keeps (plain ones, and
// "_" for one the code page lacks), upper-cased, into out; returns how many.
// Each is one byte of the alias, so none is ever cut in the middle.
static size_t alias_characters(const std::string& s, size_t from, size_t to, size_t limit, char* out)
{
    size_t count = 0;
    const std::string_view part(s.data(), to);
    for (size_t i = from; i < to && count < limit;) {
        const unsigned char raw = static_cast<unsigned char>(s[i]);
        if (raw < 0x80) {
            const ascii_info& a = ascii_kinds.info[raw];
            if (a.kind == unit_plain) out[count++] = static_cast<char>(a.upper);
            ++i;
            continue;
        }
        const name_unit u = unit_at(part, i);
        i += u.bytes;
        if (u.kind == unit_plain || u.kind == unit_lossy) out[count++] = static_cast<char>(u.c);
    }
    return count;
}

namespace {
// An alias is the first characters of the host name and a hash of the whole
// of it: BASE~HHH.EXT, the base's first four characters an alias keeps, "~",
// three base-36 digits of the hash, and the extension's first three. It
// depends on that host name alone, so no other entry made, removed or
// renamed moves it. Two names of one directory whose aliases are the same
// (names alike in their first four characters and their extension, one pair
// in about 46,656) are told apart by their host names: the one lower in byte
// order keeps the alias, the other takes the next of its own candidates,
// each a further hash of its name. After a few of the usual form come
// candidates of one base character and six digits, of which a directory
// never runs out.
constexpr size_t alias_base_kept = 4;
constexpr uint32_t usual_candidates = 8;
constexpr uint32_t all_candidates = 64;

// FNV-1a over the host name's bytes: the same number on every host and in
// every run.
uint64_t name_hash(std::string_view name)
{
    uint64_t h = 0xCBF29CE484222325ull;
    for (const char c : name) {
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001B3ull;
    }
    return h;
}

// Spreads every bit of x over the low digits the alias takes (the finaliser
// of splitmix64).
uint64_t mixed(uint64_t x)
{
    x ^= x >> 30;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 27;
    x *= 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

struct alias_parts {
    char base[alias_base_kept];
    size_t base_length;
    char ext[3];
    size_t ext_length;
    uint64_t hash;

    explicit alias_parts(const std::string& host_name) : hash(name_hash(host_name))
    {
        size_t start = 0;
        while (start < host_name.size() && host_name[start] == '.') ++start;
        const size_t dot = host_name.rfind('.');
        const bool has_ext = dot != std::string::npos && dot >= start;
        const size_t base_end = has_ext ? dot : host_name.size();
        base_length = alias_characters(host_name, start, base_end, alias_base_kept, base);
        ext_length = has_ext ? alias_characters(host_name, dot + 1, host_name.size(), 3, ext) : 0;
        if (base_length == 0) {
            base[0] = '_';
            base_length = 1;
        }
    }
    // The alias of this candidate (0 is the name's own); returns its length.
    size_t alias(uint32_t candidate, char out[12]) const
    {
        static constexpr char digit[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
        const bool usual = candidate < usual_candidates;
        const size_t kept = usual ? base_length : 1;
        const size_t digits = usual ? 3 : 6;
        uint64_t v = mixed(hash + candidate * 0x9E3779B97F4A7C15ull);
        size_t n = 0;
        for (size_t i = 0; i < kept; ++i) out[n++] = base[i];
        out[n++] = '~';
        for (size_t i = 0; i < digits; ++i, v /= 36) out[n++] = digit[v % 36];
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

// The names of one directory an alias may not be: the ones taken. Most
// directories need one or two aliases, looked through in turn; a directory
// of many is hashed.
struct alias_book {
    bool hashed;
    std::vector<name_key> few;
    std::unordered_set<name_key, key_hash> many;

    explicit alias_book(size_t names) : hashed(names > 16)
    {
        if (hashed) many.reserve(names * 2);
    }
    // True when the name was free; it is taken now.
    bool take(const name_key& name)
    {
        if (hashed) return many.insert(name).second;
        for (const name_key& t : few)
            if (t == name) return false;
        few.push_back(name);
        return true;
    }
};
}  // namespace

std::vector<std::string> dos_names_for(const std::vector<std::string>& host_names)
{
    std::vector<std::string> result;
    dos_names_for(host_names, result);
    return result;
}

bool dos_names_for(const std::vector<std::string>& host_names, std::vector<std::string>& result)
{
    const size_t n = host_names.size();
    result.resize(n);
    for (std::string& r : result) r.clear();
    const auto by_host_name = [&](size_t a, size_t b) { return host_names[a] < host_names[b]; };

    // Every name that is an 8.3 name in DOS's characters could have that
    // name: it is its own (exactly so, or once upper-cased) unless it holds a
    // character a shell gives a meaning to, or one DOS takes beyond the plain
    // ones and is not already in upper case.
    // Kept from one directory to the next, so that a walk does not allocate them again.
    static std::vector<name_reading> readings;
    static std::vector<size_t> formed;
    static std::vector<size_t> needing_alias;
    static std::vector<size_t> displaced;
    formed.clear();
    needing_alias.clear();
    displaced.clear();
    bool any_small = false, any_capital = false, any_high = false, any_tilde = false;
    for (size_t i = 0; i < n; ++i) {
        name_reading r;
        read_name(host_names[i], r, any_small, any_capital, any_high);
        if (r.length == 0) {
            needing_alias.push_back(i);
            continue;
        }
        formed.push_back(i);
        any_tilde |= r.tilde;
        if (r.keeps_form())
            result[i].assign(r.form, r.length);
        else
            needing_alias.push_back(i);
    }
    // The readings of the names that have a form, kept only when they are
    // needed again, which few directories do (read again then).
    const bool any_alike = any_high || (any_small && any_capital);
    if (any_alike || any_tilde) {
        readings.resize(n);
        bool unused = false;
        for (size_t i : formed) read_name(host_names[i], readings[i], unused, unused, unused);
    }
    // Of names alike in DOS's characters, the one that is the name byte for
    // byte keeps it, else the first in host byte order that may; the others
    // get aliases. Host names are unique, so two are alike only when one has
    // a small letter where the other has the capital, or a byte of 128 or
    // more is involved: without that, none are alike.
    bool clash = false;
    if (any_alike) {
        const auto rank = [&](size_t i) { return !readings[i].keeps_form() ? 2 : readings[i].exact ? 0 : 1; };
        std::vector<name_key> keys(n);
        for (size_t i : formed) keys[i] = key_of_name(std::string_view(readings[i].form, readings[i].length));
        std::sort(formed.begin(), formed.end(), [&](size_t a, size_t b) {
            if (!(keys[a] == keys[b])) return keys[a] < keys[b];
            if (rank(a) != rank(b)) return rank(a) < rank(b);
            return host_names[a] < host_names[b];
        });
        for (size_t k = 1; k < formed.size(); ++k) {
            if (!(keys[formed[k]] == keys[formed[k - 1]])) continue;
            clash = true;
            if (rank(formed[k]) < 2) {
                result[formed[k]].clear();
                needing_alias.push_back(formed[k]);
            }
        }
    }
    if (needing_alias.empty()) return clash;

    // An alias holds "~": besides other aliases, only a name that holds one
    // itself could be its name, and every such name is taken before the
    // first alias is made, whether or not its entry got it. Then each name
    // takes its own alias, the first in host byte order of those that share
    // one; and last, in host byte order, the names that lost theirs take
    // their further candidates, none of which is another name's own alias.
    std::sort(needing_alias.begin(), needing_alias.end(), by_host_name);
    alias_book book(needing_alias.size() + (any_tilde ? formed.size() : 0));
    if (any_tilde)
        for (size_t i : formed)
            if (readings[i].tilde)
                book.take(key_of_name(std::string_view(readings[i].form, readings[i].length)));
    char candidate[12];
    for (size_t i : needing_alias) {
        const size_t length = alias_parts(host_names[i]).alias(0, candidate);
        if (book.take(key_of_name(std::string_view(candidate, length))))
            result[i].assign(candidate, length);
        else
            displaced.push_back(i);
    }
    for (size_t i : displaced) {
        const alias_parts parts(host_names[i]);
        for (uint32_t c = 1; c < all_candidates; ++c) {
            const size_t length = parts.alias(c, candidate);
            if (book.take(key_of_name(std::string_view(candidate, length)))) {
                result[i].assign(candidate, length);
                break;
            }
        }
    }
    return clash;
}
