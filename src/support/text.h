// Counted texts: the only string type of the core.
//
// A text holds 0 to Max eight-bit characters (code page 437) and its length; a
// longer value is cut to Max when it is assigned or appended. Nothing relies on a
// terminating NUL: the platform layer builds the ASCIIZ copy a DOS service needs.
// Operations read a text_view (pointer and length) and write into a text the
// caller supplies through a text_ref, so 256-byte copies stay off the stack.
#pragma once

#include <cstddef>
#include <cstdint>

// A read-only view of characters. Positions are 0-based in code; the few
// procedures that return a position in the user's sense say so.
struct text_view {
    const char* chars;
    uint16_t length;

    constexpr text_view() : chars(""), length(0) {}
    constexpr text_view(const char* c, uint16_t n) : chars(c), length(n) {}

    // The byte at index i (0-based) as an unsigned code.
    constexpr unsigned char operator[](uint16_t i) const { return static_cast<unsigned char>(chars[i]); }
    constexpr bool empty() const { return length == 0; }
    // The first n characters (all of them when n is larger).
    constexpr text_view first(uint16_t n) const { return text_view(chars, n < length ? n : length); }
    // Everything from index i on (empty when i is past the end).
    constexpr text_view from(uint16_t i) const
    {
        return i < length ? text_view(chars + i, static_cast<uint16_t>(length - i)) : text_view(chars + length, 0);
    }
};

// "abc"_v: a view of a literal, without its NUL.
constexpr text_view operator""_v(const char* s, size_t n) { return text_view(s, static_cast<uint16_t>(n)); }

// Stores v at index at of a buffer of capacity max; returns the new length (cut to max).
uint8_t text_store(char* chars, uint8_t max, uint8_t at, text_view v);

template <uint8_t Max>
struct text {
    static constexpr uint8_t max = Max;
    uint8_t length = 0;
    char chars[Max];

    constexpr operator text_view() const { return text_view(chars, length); }
    text_view view() const { return text_view(chars, length); }
    bool empty() const { return length == 0; }
    unsigned char operator[](uint8_t i) const { return static_cast<unsigned char>(chars[i]); }

    void clear() { length = 0; }
    void assign(text_view v) { length = text_store(chars, Max, 0, v); }
    void append(text_view v) { length = text_store(chars, Max, length, v); }
    void append_char(char c)
    {
        if (length < Max) chars[length++] = c;
    }
    // Keeps the first n characters.
    void cut(uint16_t n)
    {
        if (n < length) length = static_cast<uint8_t>(n);
    }
};

// A writable text of any maximum, for procedures that fill a text the caller owns.
struct text_ref {
    char* chars;
    uint8_t* length;
    uint8_t max;

    template <uint8_t N>
    text_ref(text<N>& t) : chars(t.chars), length(&t.length), max(N) {}
    text_ref(char* c, uint8_t* n, uint8_t m) : chars(c), length(n), max(m) {}

    text_view view() const { return text_view(chars, *length); }
    void clear() { *length = 0; }
    void assign(text_view v) { *length = text_store(chars, max, 0, v); }
    void append(text_view v) { *length = text_store(chars, max, *length, v); }
    void append_char(char c)
    {
        if (*length < max) chars[(*length)++] = c;
    }
};

// The texts kept again and again, named by what they hold.
// A path: a full DOS path or a directory, a filespec made from a template, a
// program to run. 255 characters, as the host's paths may be; a DOS path
// holds at most dos_path_limit of them.
using path_text = text<255>;
// A line for the screen or the log: a message, an I/O error's report.
using line_text = text<255>;
// The text of a switch that is kept whole: a template, a command, the
// contents text, the /R text. 127 characters, the longest command tail.
using switch_value_text = text<127>;
// The command tail, as DOS gives it in the program segment prefix.
using command_tail_text = text<127>;
// A switch value's refusal, the message the run halts with.
using refusal_text = text<79>;

// Exact comparison of two views.
bool same_text(text_view a, text_view b);
// True when t begins with prefix.
bool starts_with(text_view t, text_view prefix);
