// The host layer's pure pieces: 8.3 names and aliases, the code page reading
// of UTF-8, the DOS wildcard match, the errno table, the terminal key
// decoder, the command tail and the names the user types.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <set>
#include <string>
#include <vector>

#include "dos/host/host.h"

namespace {

std::string fcb(const std::string& s)
{
    char out[11];
    fcb_form(s, out);
    return std::string(out, 11);
}

TEST(HostNames, PlainNamesAndAliases)
{
    const struct {
        const char* host;
        const char* dos;
    } cases[] = {
        {"README.TXT", "README.TXT"},
        {"readme.txt", "README.TXT"},
        {"Makefile", "MAKEFILE"},
        {"A-B_C@D.X1", "A-B_C@D.X1"},
        // UTF-8: a character of code page 437 is its byte, upper-cased as DOS
        // does (é 82h is É 90h, â 83h is A); any other is "_" and needs an
        // alias; a byte that begins no UTF-8 character is that code page byte.
        {"\xC3\xA9t\xC3\xA9.doc", "\x90T\x90.DOC"},
        {"cr\xC3\xA8me.txt", "CREME.TXT"},
        {"\xC3\x85SA", "\x8FSA"},
        {"abcde\xC3\xA9" "fgh.txt", "ABCDE\x90~1.TXT"},  // never a UTF-8 character cut in the middle
        {"abcd\xC3\xA9\xC3\xA9" "fgh.txt", "ABCD\x90\x90~1.TXT"},
        {"\xE2\x82\xAC.txt", "_~1.TXT"},          // the euro sign: not in the code page
        {"a\xE6\x97\xA5\xE6\x9C\xAC.txt", "A__~1.TXT"},
        {"caf\xE9.txt", "CAF\xE9.TXT"},             // Latin-1: E9h taken as the code page's byte
        {"\x82.txt", "\x90.TXT"},
        {"\xC3", "\xC3"},
        // A name already in upper case keeps it, whatever DOS character it holds.
        {"A$B.LOG", "A$B.LOG"},
        {"A~1.TXT", "A~1.TXT"},
        {"(A).TXT", "(A).TXT"},
        // Device names: a file DOS could never hold under that name.
        {"nul.txt", "NUL~1.TXT"},
        {"NUL", "NUL~1"},
        {"con", "CON~1"},
        {"Aux.c", "AUX~1.C"},
        {"prn.log", "PRN~1.LOG"},
        {"com1", "COM1~1"},
        {"LPT3.TXT", "LPT3~1.TXT"},
        {"CLOCK$", "CLOCK~1"},
        {"com5", "COM5"},
        {"nulx.txt", "NULX.TXT"},
        {"con.d", "CON~1.D"},
        {"long file name.text", "LONGFI~1.TEX"},
        {"abcdefghi", "ABCDEF~1"},
        {"x.html", "X~1.HTM"},
        {"a.b.c", "AB~1.C"},
        {".bashrc", "BASHRC~1"},
        {".config.yaml", "CONFIG~1.YAM"},
        {"name.", "NAME~1"},
        {"my file", "MYFILE~1"},
        {"it's", "ITS~1"},
        {"$HOME", "$HOME"},
        {"$home", "HOME~1"},
        {"a#b", "AB~1"},
        {"a!b", "AB~1"},
        {"x(1)", "X1~1"},
        {"t~1.txt", "T1~1.TXT"},
        {"$$$", "$$$"},
        {"$$$.TXT", "$$$.TXT"},
        {"$$$.txt", "_~1.TXT"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dos_names_for({c.host}), std::vector<std::string>{c.dos}) << c.host;
        EXPECT_EQ(is_plain_83_name(c.host), std::string(c.dos).find('~') == std::string::npos || c.dos == std::string(c.host))
            << c.host;
    }
}

TEST(HostNames, ClashesNumberedInHostOrder)
{
    // The same set in two orders gives the same names: aliases go by host
    // byte order, and a plain name keeps its name before any alias is made.
    const std::vector<std::string> a = {"readme.txt", "long file name two.text", "README.TXT",
                                        "long file name one.text", "LONGFI~1.TEX"};
    const std::vector<std::string> expected = {"README~1.TXT", "LONGFI~3.TEX", "README.TXT", "LONGFI~2.TEX",
                                               "LONGFI~1.TEX"};
    EXPECT_EQ(dos_names_for(a), expected);
    const std::vector<std::string> b = {a[4], a[3], a[2], a[1], a[0]};
    EXPECT_EQ(dos_names_for(b), (std::vector<std::string>{expected[4], expected[3], expected[2], expected[1],
                                                           expected[0]}));

    // From ten on the number takes a character from the base.
    std::vector<std::string> many;
    for (int i = 0; i < 11; ++i) many.push_back("long name " + std::to_string(100 + i) + ".text");
    const std::vector<std::string> names = dos_names_for(many);
    EXPECT_EQ(names[0], "LONGNA~1.TEX");
    EXPECT_EQ(names[8], "LONGNA~9.TEX");
    EXPECT_EQ(names[9], "LONGN~10.TEX");
    EXPECT_EQ(names[10], "LONGN~11.TEX");

    // A directory of many aliases keeps its book in a hash: the same names
    // for the same entries, and a number another stem's alias took is passed
    // over (LONGNB's tenth would be LONGN~10, as LONGNA's tenth is).
    for (int i = 0; i < 10; ++i) many.push_back("long nb " + std::to_string(100 + i) + ".text");
    const std::vector<std::string> more = dos_names_for(many);
    EXPECT_EQ(std::vector<std::string>(more.begin(), more.begin() + 11), names);
    EXPECT_EQ(more[11], "LONGNB~1.TEX");
    EXPECT_EQ(more[19], "LONGNB~9.TEX");
    EXPECT_EQ(more[20], "LONGN~12.TEX");
    EXPECT_EQ(std::set<std::string>(more.begin(), more.end()).size(), more.size());
}

// A real name is never given to another entry: a name already in upper case
// keeps it against every name alike, and no alias is a name an entry has or
// could have, in whatever order the directory lists them.
TEST(HostNames, NoAliasIsARealName)
{
    const struct {
        std::vector<std::string> host;
        std::vector<std::string> dos;
        bool clash;
    } cases[] = {
        {{"a.txt", "A.TXT", "A~1.TXT"}, {"A~2.TXT", "A.TXT", "A~1.TXT"}, true},
        // a~1.txt could have A~1.TXT (it gets an alias of its own, holding a "~").
        {{"a+.txt", "a~1.txt"}, {"A~2.TXT", "A1~1.TXT"}, false},
        {{"x!", "X~1", "x~2"}, {"X~3", "X~1", "X2~1"}, false},
        // The name byte for byte wins, not the first in host byte order.
        {{"\xCE\x98.txt", "\xE9.TXT"}, {"\xE9~1.TXT", "\xE9.TXT"}, true},
        {{"\xC3\xA9.TXT", "\x82.TXT", "\x90.TXT"}, {"\x90~2.TXT", "\x90~1.TXT", "\x90.TXT"}, true},
        {{"readme.txt", "Readme.txt", "README.TXT"}, {"README~2.TXT", "README~1.TXT", "README.TXT"}, true},
        {{"ab.txt", "\xC3\xA2" "b.txt"}, {"AB.TXT", "AB~1.TXT"}, true},
        {{"a$b.log", "A$B.LOG"}, {"AB~1.LOG", "A$B.LOG"}, true},
        {{"a$b.log"}, {"AB~1.LOG"}, false},
        {{"readme.txt", "notes.txt"}, {"README.TXT", "NOTES.TXT"}, false},
    };
    for (const auto& c : cases) {
        std::vector<size_t> order(c.host.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = i;
        do {
            std::vector<std::string> host, expected, got;
            for (size_t i : order) {
                host.push_back(c.host[i]);
                expected.push_back(c.dos[i]);
            }
            EXPECT_EQ(dos_names_for(host, got), c.clash) << c.host[0];
            EXPECT_EQ(got, expected) << c.host[0];
        } while (std::next_permutation(order.begin(), order.end()));
    }

    const struct {
        const char* name;
        const char* form;  // empty: no 8.3 name
    } forms[] = {
        {"readme.txt", "README.TXT"}, {"results-2026.log", ""}, {"projects-2024", ""},
        {"A$B.LOG", "A$B.LOG"},       {"a b", ""},              {"nul.txt", ""},
        {"\xC3\xA9.c", "\x90.C"},  {"\xE2\x82\xAC", ""},  {"name.", ""},
        {".profile", ""},             {"a.b.c", ""},            {"ABCDEFGH.IJK", "ABCDEFGH.IJK"},
    };
    for (const auto& f : forms) {
        char out[12];
        EXPECT_EQ(std::string(out, dos_name_form(f.name, out)), f.form) << f.name;
    }
}

TEST(HostNames, ComponentForm)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"readme.txt", "README.TXT"}, {"longfilename.text", "LONGFILE.TEX"}, {"*.*", "*.*"},
        {"name.", "NAME"},            {".", "."},                            {"..", ".."},
        {"a.b.c", "A.B"},
    };
    for (const auto& c : cases) EXPECT_EQ(dos_component_form(c.in), c.out) << c.in;
    EXPECT_EQ(dos_component_form("koz.log", false), "koz.log");
}

TEST(HostNames, CodePageCharactersOfUtf8Text)
{
    // The reading of host names applied to any text: UTF-8 characters of the
    // code page become their bytes, upper-cased as DOS does; ASCII stays as
    // it is. A text with a byte that begins no UTF-8 character, or with a
    // character the code page lacks, has no such reading.
    const struct {
        const char* text;
        bool read;
        const char* form;
    } cases[] = {
        {"", true, ""},
        {"*.txt /x", true, "*.txt /x"},
        {"\xC3\xA9*.doc", true, "\x90*.doc"},                    // é is É
        {"\xC3\x89T\xC3\x89", true, "\x90T\x90"},                // É stays
        {"cr\xC3\xA8me", true, "crEme"},                         // è's capital is E
        {"\xC3\xBC\xC3\x9F\xC2\xA3", true, "\x9A\xE1\x9C"},      // ü ß £
        {"\xE2\x95\x94\xE2\x88\x9A\xC2\xA0", true, "\xC9\xFB\xFF"},  // box corner, root sign, no-break space
        {"\xE2\x82\xAC", false, ""},                             // the euro sign: not in the code page
        {"\xF0\x9F\x98\x80.txt", false, ""},                     // nor an emoji
        {"caf\xE9", false, ""},                                  // Latin-1 é: no UTF-8
        {"\x82*.doc", false, ""},                                // a code page byte as typed on DOS
        {"\xC3", false, ""},                                     // a character cut short
        {"\xC3\xA9\xA9", false, ""},                             // a continuation byte too many
        {"\xC0\xA9", false, ""},                                 // an overlong form
        {"\xED\xA0\x80", false, ""},                             // a surrogate
    };
    for (const auto& c : cases) {
        std::string form = "old";
        EXPECT_EQ(code_page_characters(c.text, form), c.read) << c.text;
        if (c.read) {
            EXPECT_EQ(form, c.form) << c.text;
        }
    }
}

TEST(HostWildcards, FcbMatch)
{
    EXPECT_EQ(fcb("*.*"), "???????????");
    EXPECT_EQ(fcb("A*B.T*"), "A???????T??");
    const struct {
        const char* pattern;
        const char* name;
        bool matches;
    } cases[] = {
        {"*.*", "README.TXT", true},  {"*.*", "MAKEFILE", true},  {"*.*", ".", true},
        {"*.*", "..", true},          {"*", "MAKEFILE", true},    {"*", "README.TXT", false},
        {"*.", "MAKEFILE", true},     {"*.TXT", "README.TXT", true}, {"*.TXT", "README.TX", false},
        {"?.TXT", "A.TXT", true},     {"?.TXT", "AB.TXT", false}, {"??.TXT", "A.TXT", true},
        {"R*ME.TXT", "README.TXT", true},  // the rest after '*' is ignored
        {"R*ME.TXT", "RX.TXT", true},  {"READ?E.*", "README.C", true}, {"*.T?T", "A.TOT", true},
        {"*.T?T", "A.T", false},      {"*.??", "A.T", true},      {"A", "A.B", false},
        {"*.*", "C_DRIVE", true},     {"X*", ".", false},
    };
    for (const auto& c : cases) {
        char p[11], n[11];
        fcb_form(c.pattern, p);
        fcb_form(c.name, n);
        EXPECT_EQ(fcb_matches(p, n), c.matches) << c.pattern << " against " << c.name;
    }
}

TEST(HostErrors, ErrnoTable)
{
    const struct {
        int host;
        uint8_t dos;
    } cases[] = {
        {ENOENT, 2},  {ENOTDIR, 3}, {EACCES, 5}, {EISDIR, 5}, {EROFS, 5}, {EMFILE, 4},
        {EBADF, 6},   {ENOMEM, 8},  {ENOEXEC, 11}, {ENOSPC, 39}, {EDQUOT, 39}, {EPIPE, 29},
        {EIO, 30},    {ENOTSUP, host_error_general_failure},
    };
    for (const auto& c : cases) EXPECT_EQ(dos_error_of(c.host), c.dos) << c.host;
}

TEST(HostKeys, TerminalSequences)
{
    const struct {
        std::string bytes;
        std::vector<uint8_t> keys;
    } cases[] = {
        {"a", {'a'}},
        {"\x1b", {27}},
        {"\x1b\x1b", {27, 27}},
        {" \n\x7f", {32, 13, 8}},
        {"\x1b[A", {0, 72}},
        {"\x1bOP", {0, 59}},
        {"\x1b[6~", {0, 81}},
        {"\x1b[24~", {0, 134}},
        {"\x1b[1;5C", {0, 77}},  // with a modifier
        {"\x1b[99~", {0, 0}},    // no scan code known
        {"\x1bx", {27, 'x'}},     // ESC, then a key typed ahead: ESC stays ESC
        {"\x1b\r", {27, 13}},
        {"\x1b ", {27, 32}},
        {"\x1b\x7f", {27, 8}},
        {"\x1bO", {27, 'O'}},     // ESC O with nothing after it: the keys themselves
        {"\x1b[", {27, '['}},
        {"x\x1b[Bq", {'x', 0, 80, 'q'}},
        {"\x1b\x1b[D", {27, 0, 75}},
    };
    for (const auto& c : cases) {
        uint8_t keys[16];
        const uint8_t n = decode_terminal_keys(reinterpret_cast<const uint8_t*>(c.bytes.data()),
                                               static_cast<uint8_t>(c.bytes.size()), keys, sizeof keys);
        EXPECT_EQ(std::vector<uint8_t>(keys, keys + n), c.keys) << c.bytes.substr(1);
    }
}

TEST(HostTypedNames, ReadIntoTheCodePageOrLeftAsTyped)
{
    const std::string e_acute = "\xC3\xA9";
    std::string long_typed;  // 126 é and a pattern: 255 bytes typed, 129 read
    for (int i = 0; i < 126; ++i) long_typed += e_acute;
    const struct {
        std::string typed;
        std::string read;
    } cases[] = {
        {"\xC3\xA9*.doc", "\x90*.doc"},
        {"C:\\\xC3\xA9t\xC3\xA9\\Sub", "C:\\\x90t\x90\\Sub"},
        {"\xE2\x82\xAC*.txt \xC3\xA9", "\xE2\x82\xAC*.txt \xC3\xA9"},  // the euro sign: all stays as typed
        {"\x90*.DOC", "\x90*.DOC"},                                   // code page bytes: as typed
        {"plain", "plain"},
        {long_typed + "*.x", std::string(126, '\x90') + "*.x"},
    };
    for (const auto& c : cases) {
        text<255> t;
        t.assign(text_view(c.typed.data(), static_cast<uint16_t>(c.typed.size())));
        dos_read_typed_name(t);
        EXPECT_EQ(std::string(t.chars, t.length), c.read) << c.typed;
    }
}

TEST(HostCommandTail, JoinedLikeCommandCom)
{
    const std::string a126(126, 'a');
    const std::string a127(127, 'a');
    const struct {
        std::vector<std::string> args;
        bool ok;
        std::string tail;
    } cases[] = {
        {{}, true, ""},
        {{"*.bak"}, true, " *.bak"},
        {{"*.bak", "/T2", "/O0"}, true, " *.bak /T2 /O0"},
        {{"/C=two words"}, true, " /C=two words"},
        {{""}, true, " "},
        {{a126}, true, " " + a126},
        {{a127}, false, ""},
        {{a126.substr(0, 63), a126.substr(0, 62)}, true, " " + a126.substr(0, 63) + " " + a126.substr(0, 62)},
        {{a126.substr(0, 63), a126.substr(0, 63)}, false, ""},
    };
    for (const auto& c : cases) {
        std::vector<const char*> argv = {"koz"};
        for (const std::string& s : c.args) argv.push_back(s.c_str());
        text<127> tail;
        EXPECT_EQ(host_build_command_tail(static_cast<int>(argv.size()), argv.data(), tail), c.ok);
        if (c.ok) {
            EXPECT_EQ(std::string(tail.chars, tail.length), c.tail);
        }
    }
}

}  // namespace
