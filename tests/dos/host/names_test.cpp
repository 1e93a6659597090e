// The host layer's pure pieces: 8.3 names and aliases, the code page reading
// of UTF-8, the DOS wildcard match, the errno table, the terminal key
// decoder, the command tail and the names the user types.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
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

// The DOS names of names, each given its alias as if it were alone.
std::vector<std::string> names_alone(const std::vector<std::string>& host)
{
    std::vector<std::string> out;
    for (const std::string& h : host) out.push_back(dos_names_for({h})[0]);
    return out;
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
        {"abc\xC3\xA9" "fghij.txt", "ABC\x90~S39.TXT"},  // never a UTF-8 character cut in the middle
        {"ab\xC3\xA9\xC3\xA9" "fghij.txt", "AB\x90\x90~9OZ.TXT"},
        {"\xE2\x82\xAC.txt", "_~FX2.TXT"},          // the euro sign: not in the code page
        {"a\xE6\x97\xA5\xE6\x9C\xAC.txt", "A__~VEU.TXT"},
        {"caf\xE9.txt", "CAF\xE9.TXT"},             // Latin-1: E9h taken as the code page's byte
        {"\x82.txt", "\x90.TXT"},
        {"\xC3", "\xC3"},
        // A name already in upper case keeps it, whatever other DOS character
        // it holds, but not one a shell gives a meaning to.
        {"A~1.TXT", "A~1.TXT"},
        {"A%B.TXT", "A%B.TXT"},
        {"A^B", "A^B"},
        {"A$B.LOG", "AB~6RG.LOG"},
        {"(A).TXT", "A~6WF.TXT"},
        {"Q`ID`.TXT", "QID~CTF.TXT"},
        // Device names: a file DOS could never hold under that name.
        {"nul.txt", "NUL~FPS.TXT"},
        {"NUL", "NUL~IOI"},
        {"con", "CON~PEC"},
        {"Aux.c", "AUX~W8Z.C"},
        {"prn.log", "PRN~93P.LOG"},
        {"com1", "COM1~GZV"},
        {"LPT3.TXT", "LPT3~4Q5.TXT"},
        {"CLOCK$", "CLOC~WE3"},
        {"com5", "COM5"},
        {"nulx.txt", "NULX.TXT"},
        {"con.d", "CON~1C4.D"},
        // The alias: the base's first four characters an alias keeps, "~",
        // three digits of the name's hash, the extension's first three.
        {"long file name.text", "LONG~5XO.TEX"},
        {"abcdefghi", "ABCD~Y39"},
        {"x.html", "X~96U.HTM"},
        {"a.b.c", "AB~UMY.C"},
        {".bashrc", "BASH~88G"},
        {".config.yaml", "CONF~MUE.YAM"},
        {"name.", "NAME~X1F"},
        {"my file", "MYFI~HB3"},
        {"it's", "ITS~MTU"},
        {"$HOME", "HOME~GNR"},
        {"$home", "HOME~0E0"},
        {"a#b", "AB~CNK"},
        {"a!b", "AB~NO2"},
        {"x(1)", "X1~O9C"},
        {"t~1.txt", "T1~A9S.TXT"},
        {"$$$", "_~EPS"},
        {"$$$.TXT", "_~4MD.TXT"},
        {"$$$.txt", "_~6QS.TXT"},
    };
    for (const auto& c : cases) EXPECT_EQ(dos_names_for({c.host}), std::vector<std::string>{c.dos}) << c.host;
}

// No delivered name holds a character a POSIX shell reads inside double
// quotes or in a word: not a name that holds one, in any case, alone or
// beside names alike, nor an alias made for one.
TEST(HostNames, NoDeliveredNameHoldsShellText)
{
    const std::string shell_text = "$`\"'\\!&;|<>()*?[]{}# \t\n";
    std::vector<std::string> host;
    for (int b = 1; b < 256; ++b) {
        if (b == '/') continue;
        const std::string c(1, static_cast<char>(b));
        for (const std::string& name : {"X" + c + "Y", "x" + c + "y.txt", c + c + ".TXT", "LONG NAME" + c + ".LOG"})
            host.push_back(name);
    }
    std::vector<std::string> together;
    dos_names_for(host, together);
    const std::vector<std::string> alone = names_alone(host);
    std::set<std::string> unique;
    for (size_t i = 0; i < host.size(); ++i) {
        for (const std::string& name : {together[i], alone[i]}) {
            EXPECT_FALSE(name.empty()) << host[i];
            EXPECT_EQ(name.find_first_of(shell_text), std::string::npos) << host[i] << " is " << name;
        }
        EXPECT_TRUE(unique.insert(together[i]).second) << together[i];
    }
}

// An alias is made from its own host name alone: in a directory of names
// that share their first characters and extension, taking a name out,
// putting one in or renaming one leaves every other entry its name, in
// whatever order the directory lists them.
TEST(HostNames, AnAliasNeverMovesForAnotherEntry)
{
    std::vector<std::string> host = {"server api.log", "server app.log", "server zzz.log", "long file name.text",
                                     "long file name two.text", ".bashrc", "nul.txt", "con", "my file",
                                     "abc\xC3\xA9" "fghij.txt", "readme.txt", "NOTES.TXT", "A$B.LOG", "x.html"};
    for (int i = 0; i < 20; ++i) host.push_back("server " + std::to_string(1000 + 37 * i) + ".log");
    const std::vector<std::string> alone = names_alone(host);
    std::vector<std::string> got;
    EXPECT_FALSE(dos_names_for(host, got));
    ASSERT_EQ(got, alone);  // a directory of many aliases, hashed: none of these share one
    EXPECT_EQ(got[0], "SERV~D8H.LOG");
    EXPECT_EQ(got[1], "SERV~39W.LOG");
    EXPECT_EQ(got[2], "SERV~F82.LOG");

    const auto same_but = [&](const std::vector<std::string>& changed, size_t index, const std::string& what) {
        const std::vector<std::string> names = dos_names_for(changed);
        for (size_t k = 0; k < changed.size(); ++k) {
            if (k == index) continue;
            const auto at = std::find(host.begin(), host.end(), changed[k]);
            ASSERT_NE(at, host.end());
            EXPECT_EQ(names[k], alone[static_cast<size_t>(at - host.begin())]) << what << ": " << changed[k];
        }
    };
    for (size_t i = 0; i < host.size(); ++i) {
        // Taken out, the others listed forwards and backwards.
        std::vector<std::string> without = host;
        without.erase(without.begin() + static_cast<std::ptrdiff_t>(i));
        same_but(without, SIZE_MAX, "without " + host[i]);
        std::reverse(without.begin(), without.end());
        same_but(without, SIZE_MAX, "without " + host[i] + ", reversed");
        // Renamed in its place, and put in at the front, a new name of the same stem.
        std::vector<std::string> renamed = host;
        renamed[i] = "server new " + std::to_string(i) + ".log";
        same_but(renamed, i, "renamed " + host[i]);
        std::vector<std::string> added = host;
        std::rotate(added.begin(), added.begin() + static_cast<std::ptrdiff_t>(i), added.end());
        added.insert(added.begin(), "server added.log");
        same_but(added, 0, "added before " + host[i]);
    }
}

// Two names whose aliases are the same: the one lower in host byte order
// keeps it, the other takes a further alias of its own, and no other entry
// moves; a name an entry has or could have is never an alias, and when a
// name's usual aliases are all taken it gets one of a single base character
// and six digits.
TEST(HostNames, NamesOfTheSameAliasAreToldApartByTheirHostNames)
{
    const std::string low = "server 228.log", high = "server 260.log", other = "server api.log";
    ASSERT_EQ(names_alone({low, high}), (std::vector<std::string>{"SERV~J4O.LOG", "SERV~J4O.LOG"}));
    EXPECT_EQ(dos_names_for({low, other, high}), (std::vector<std::string>{"SERV~J4O.LOG", "SERV~D8H.LOG", "SERV~QQ8.LOG"}));
    EXPECT_EQ(dos_names_for({high, other, low}), (std::vector<std::string>{"SERV~QQ8.LOG", "SERV~D8H.LOG", "SERV~J4O.LOG"}));
    EXPECT_EQ(dos_names_for({high, other}), (std::vector<std::string>{"SERV~J4O.LOG", "SERV~D8H.LOG"}));
    // A host name that is the alias (or would be delivered as it) takes it.
    EXPECT_EQ(dos_names_for({other, "SERV~D8H.LOG"}), (std::vector<std::string>{"SERV~PPN.LOG", "SERV~D8H.LOG"}));
    EXPECT_EQ(dos_names_for({"serv~d8h.log", other}), (std::vector<std::string>{"SERV~XUH.LOG", "SERV~PPN.LOG"}));

    // Each real name of an alias passes it on to the next; after eight come
    // the wide ones, no more of the usual form.
    std::vector<std::string> host = {other};
    std::set<std::string> seen;
    for (int step = 0; step < 12; ++step) {
        const std::vector<std::string> names = dos_names_for(host);
        const std::string& alias = names[0];
        EXPECT_TRUE(seen.insert(alias).second) << alias;
        if (step < 8) {
            EXPECT_EQ(alias.substr(0, 5), "SERV~") << step;
            EXPECT_EQ(alias.size(), 12u) << step;
        } else {
            EXPECT_EQ(alias.substr(0, 2), "S~") << step;
            EXPECT_EQ(alias.size(), 12u) << step;
        }
        EXPECT_EQ(alias.substr(alias.size() - 4), ".LOG");
        for (size_t k = 1; k < names.size(); ++k) EXPECT_EQ(names[k], host[k]);
        host.push_back(alias);
    }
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
        {{"a.txt", "A.TXT", "A~1.TXT"}, {"A~5BL.TXT", "A.TXT", "A~1.TXT"}, true},
        // a+.txt's alias is a name an entry has (A~39O.TXT) or could have
        // (a~39o.txt, which gets an alias of its own, holding a "~").
        {{"a+.txt", "A~39O.TXT"}, {"A~CYD.TXT", "A~39O.TXT"}, false},
        {{"a+.txt", "a~39o.txt"}, {"A~CYD.TXT", "A39O~386.TXT"}, false},
        {{"a+.txt", "a~1.txt"}, {"A~39O.TXT", "A1~8DX.TXT"}, false},
        {{"x!", "X~1", "x~2"}, {"X~MGC", "X~1", "X2~NWR"}, false},
        // The name byte for byte wins, not the first in host byte order.
        {{"\xCE\x98.txt", "\xE9.TXT"}, {"\xE9~EGZ.TXT", "\xE9.TXT"}, true},
        {{"\xC3\xA9.TXT", "\x82.TXT", "\x90.TXT"}, {"\x90~P5S.TXT", "\x90~TZG.TXT", "\x90.TXT"}, true},
        {{"readme.txt", "Readme.txt", "README.TXT"}, {"READ~LJU.TXT", "READ~Y6G.TXT", "README.TXT"}, true},
        {{"ab.txt", "\xC3\xA2" "b.txt"}, {"AB.TXT", "AB~AD0.TXT"}, true},
        {{"a$b.log", "A$B.LOG"}, {"AB~2ZN.LOG", "AB~6RG.LOG"}, true},
        {{"a$b.log"}, {"AB~2ZN.LOG"}, false},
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
