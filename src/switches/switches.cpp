// The switch parser: the tokenizer, the switch table and its accessors.
//
// Every character from '*' to 'z' is a possible switch; the parser rejects
// only characters outside that range and leaves the meaning of each switch to
// the settings. Every text it stores (a switch's string parameter, a
// parameter) is a heap copy exactly as long as the text, owned here and
// released when the parser parses again.
#include "switches/switches.h"

#include "dos/dos.h"
#include "support/strings.h"

switch_entry switch_table[switch_entry_count]{};  // {}: zeroed data, no start-up code
command_tail_text command_tail{};

// The non-switch parameters in the order met, each an owned copy (null when
// empty). Room for parameter_capacity; a parameter beyond the last place is
// ignored, so nothing is ever written beyond the list.
static char* parameter_chars[parameter_capacity];
static uint8_t parameter_lengths[parameter_capacity];
static uint8_t parameters_stored;

// The switch whose string parameter the next stored token becomes, or 0.
static unsigned char pending_switch;
static bool usage_was_requested;

static bool is_switch_char(unsigned char c) { return c >= switch_first_char && c <= switch_last_char; }
static switch_entry& entry_of(unsigned char c) { return switch_table[c - switch_first_char]; }

// A heap copy of t, or null when t is empty or there is no memory left (the
// text is then treated as absent).
static char* copy_to_heap(text_view t)
{
    if (t.length == 0) return nullptr;
    char* block = static_cast<char*>(dos_allocate(t.length));
    if (block)
        for (uint16_t i = 0; i < t.length; ++i) block[i] = t.chars[i];
    return block;
}

void release_switch_texts()
{
    for (switch_entry& e : switch_table) {
        if (e.text) dos_release(e.text);
        e.text = nullptr;
        e.text_length = 0;
    }
    for (uint8_t i = 0; i < parameters_stored; ++i)
        if (parameter_chars[i]) dos_release(parameter_chars[i]);
    parameters_stored = 0;
}

static void reset_switches()
{
    release_switch_texts();
    for (switch_entry& e : switch_table) {
        e.given = false;
        e.repeated = false;
        e.asked = false;
        e.form = number_form::missing;
        e.magnitude = 0;
    }
    pending_switch = 0;
    usage_was_requested = false;
}

// A token becomes the text of the pending switch (unless that switch was
// repeated: the first occurrence keeps its text), or the next parameter.
static void store_parameter(text_view t)
{
    if (pending_switch != 0) {
        switch_entry& e = entry_of(pending_switch);
        pending_switch = 0;
        if (e.repeated) return;
        if (e.text) dos_release(e.text);
        e.text = copy_to_heap(t);
        e.text_length = e.text ? static_cast<uint8_t>(t.length) : 0;
        return;
    }
    if (parameters_stored == parameter_capacity) return;
    char* copy = copy_to_heap(t);
    if (!copy) return;
    parameter_chars[parameters_stored] = copy;
    parameter_lengths[parameters_stored] = static_cast<uint8_t>(t.length);
    ++parameters_stored;
}

// Stores a token written in quotes, with its enclosing quotes.
static void store_quoted_parameter(text_view token)
{
    text<token_capacity + 2> quoted;
    quoted.append_char('"');
    quoted.append(token);
    quoted.append_char('"');
    store_parameter(quoted);
}

static bool is_number_char(unsigned char c) { return c == '-' || (c >= '0' && c <= '9'); }

// A number written after a switch character: "-" alone, or an optional "-"
// and decimal digits; anything else does not convert.
static number_form read_switch_number(text_view t, file_size& magnitude)
{
    if (same_text(t, "-"_v)) return number_form::dash;
    const bool negative = t.length != 0 && t[0] == '-';
    uint16_t i = negative ? 1 : 0;
    if (i == t.length) return number_form::missing;
    constexpr file_size most = static_cast<file_size>(~file_size{0});
    file_size value = 0;
    bool too_large = false;
    for (; i < t.length; ++i) {
        const unsigned char c = t[i];
        if (c < '0' || c > '9') return number_form::missing;
        const file_size d = c - '0';
        if (value > (most - d) / 10) too_large = true;
        else value = value * 10 + d;
    }
    if (too_large) return number_form::too_large;
    magnitude = value;
    return negative ? number_form::minus : number_form::plus;
}

// One switch group: switch characters, each with an optional number written
// straight after it. The tokenizer never keeps a "/" in a group, so the group
// is a single word and needs no splitting.
// The first character of the current parse that can never be a switch, or 0.
static char first_refused;

static void parse_switch_group(text_view group)
{
    uint16_t q = 0;
    while (q < group.length) {
        const unsigned char c = group[q];
        if (!is_switch_char(c)) {
            if (first_refused == 0) first_refused = static_cast<char>(c);
            return;
        }
        switch_entry& e = entry_of(c);
        if (e.given)
            e.repeated = true;
        else
            e.given = true;
        pending_switch = c;
        ++q;
        const uint16_t number_start = q;
        while (q < group.length && is_number_char(group[q])) ++q;
        // Only the first occurrence sets the number; a longer run is cut
        // before it is converted.
        const text_view number_text = text_view(group.chars + number_start, static_cast<uint16_t>(q - number_start))
                                          .first(number_text_capacity);
        if (number_text.empty() || e.repeated) continue;
        e.form = read_switch_number(number_text, e.magnitude);
    }
}

char parse_switches(text_view t, bool reset)
{
    if (reset) reset_switches();
    first_refused = 0;
    text<token_capacity> token;  // characters that arrive while it is full are dropped
    bool in_quotes = false;
    bool in_switch = false;

    for (uint16_t i = 0; i < t.length; ++i) {
        const char c = t.chars[i];
        const bool at_end = i + 1 == t.length;
        if (in_quotes) {
            if (c == '"') {
                if (!at_end && t.chars[i + 1] == '"') {
                    token.append_char('"');
                    ++i;
                } else {
                    in_quotes = false;
                    in_switch = false;
                    store_quoted_parameter(token);
                    token.clear();
                }
            } else if (!(at_end && c == ' ')) {
                // A blank that ends the text is the one added after the input:
                // an unclosed quote closes after the last character before it.
                token.append_char(c);
            }
            continue;
        }
        switch (c) {
        case '"':
        case ' ':
            if (!token.empty()) {
                if (in_switch)
                    parse_switch_group(token);
                else
                    store_parameter(token);
                token.clear();
            }
            in_switch = false;
            if (c == '"')
                in_quotes = true;
            else
                pending_switch = 0;
            break;
        case '-':
            if (token.empty())
                in_switch = true;
            else
                token.append_char(c);
            break;
        case '/':
            if (!in_switch && !token.empty()) {
                store_parameter(token);
                token.clear();
            }
            in_switch = true;
            break;
        case ':':
        case '=':
            if (in_switch) {
                parse_switch_group(token);
                token.clear();
                in_switch = false;
            } else {
                token.append_char(c);
            }
            break;
        default:
            token.append_char(c);
            break;
        }
    }

    if (!token.empty()) {
        if (in_switch)
            parse_switch_group(token);
        else if (in_quotes)
            store_quoted_parameter(token);
        else
            store_parameter(token);
    }

    switch_entry& usage = entry_of('?');
    if (usage.given) {
        usage_was_requested = true;
        usage.asked = true;
    }
    return first_refused;
}

// Parses trim_blanks(line) followed by one blank, the blank left out when the
// trimmed line already fills 255 characters.
static char parse_line(text_view line)
{
    static text<255> padded;
    padded.assign(trim_blanks(line));
    padded.append_char(' ');
    return parse_switches(padded, true);
}

char switch_parser_start()
{
    dos_command_tail(command_tail);
    return parse_line(command_tail);
}

char load_switches(text_view variable_name, text_view fallback)
{
    static text<255> value;
    text<255> name;
    upcase_ascii(variable_name, name);
    if (!dos_own_variable(name, value)) value.clear();
    if (value.empty()) value.assign(fallback);
    return parse_line(value);
}

// --- Queries ---------------------------------------------------------------------

static unsigned char other_case(unsigned char c)
{
    if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + 32);
    if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 32);
    return 0;
}

// Marks the entries a query concerns as asked and returns the entry that
// answers it: the character's own when given, else (for a case-insensitive
// query of a letter) the other case's when given, else null.
static const switch_entry* answering_entry(char ch, bool case_sensitive)
{
    const unsigned char c = static_cast<unsigned char>(ch);
    if (!is_switch_char(c)) return nullptr;
    switch_entry& own = entry_of(c);
    own.asked = true;
    switch_entry* other = nullptr;
    const unsigned char o = case_sensitive ? 0 : other_case(c);
    if (o != 0) {
        other = &entry_of(o);
        other->asked = true;
    }
    if (own.given) return &own;
    if (other && other->given) return other;
    return nullptr;
}

bool switch_given(char c, bool case_sensitive) { return answering_entry(c, case_sensitive) != nullptr; }

int32_t switch_number(char c, bool case_sensitive)
{
    const switch_entry* e = answering_entry(c, case_sensitive);
    if (!e) return number_absent;
    switch (e->form) {
    case number_form::dash:
        return number_dash;
    case number_form::plus:
        return e->magnitude <= 2147483647u ? static_cast<int32_t>(e->magnitude) : number_too_large;
    case number_form::minus:
        return e->magnitude <= 2147483648u ? static_cast<int32_t>(0u - static_cast<uint32_t>(e->magnitude))
                                           : number_too_large;
    case number_form::too_large:
        return number_too_large;
    default:
        return number_missing;
    }
}

number_form switch_magnitude(char c, bool case_sensitive, file_size& magnitude)
{
    const switch_entry* e = answering_entry(c, case_sensitive);
    if (!e) return number_form::missing;
    magnitude = e->magnitude;
    return e->form;
}

// t without one pair of enclosing double quotes, when strip_quotes and t has them.
static text_view without_quotes(text_view t, bool strip_quotes)
{
    if (strip_quotes && t.length >= 2 && t[0] == '"' && t[static_cast<uint16_t>(t.length - 1)] == '"')
        return text_view(t.chars + 1, static_cast<uint16_t>(t.length - 2));
    return t;
}

text_view switch_text(char c, bool case_sensitive, bool strip_quotes)
{
    const switch_entry* e = answering_entry(c, case_sensitive);
    if (!e || !e->text) return text_view();
    return without_quotes(text_view(e->text, e->text_length), strip_quotes);
}

uint8_t parameter_count() { return parameters_stored; }

text_view parameter_text(uint8_t i, bool strip_quotes)
{
    if (i == 0 || i > parameters_stored) return text_view();
    return without_quotes(text_view(parameter_chars[i - 1], parameter_lengths[i - 1]), strip_quotes);
}

char first_unexpected_switch()
{
    for (uint8_t k = 0; k < switch_entry_count; ++k)
        if (switch_table[k].given && !switch_table[k].asked) return static_cast<char>(switch_first_char + k);
    return 0;
}

bool usage_requested() { return usage_was_requested; }

void decode_control_chars(text_ref t)
{
    uint16_t i = 0;
    while (i < *t.length) {
        if (t.chars[i] == '^' && i + 1 < *t.length) {
            const unsigned char next = static_cast<unsigned char>(t.chars[i + 1]);
            if (next == '^') {
                i = static_cast<uint16_t>(i + 2);  // both carets stay; the character after them is not converted
                continue;
            }
            if ((next >= 'A' && next <= 'Z') || (next >= 'a' && next <= 'z')) {
                for (uint16_t k = i; k + 1 < *t.length; ++k) t.chars[k] = t.chars[k + 1];
                --*t.length;
                t.chars[i] = static_cast<char>(next & 0x1F);
            }
        }
        ++i;
    }
}
