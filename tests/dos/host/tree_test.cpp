// The host layer over a real directory tree: the drive map and the current
// directory, find first / find next, attributes, dates and sizes, and files
// opened and created by DOS name.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "dos/host/host.h"
#include "dos/host/host_test_hooks.h"
#include "mapped_tree.h"
#include "text_helpers.h"

namespace {

// Checks the host layer by building a real directory tree and looking at it through DOS calls.
// Files are made and read back with plain host calls, so a result is compared with the disk and
// not with the layer's own view. HostTree maps the temporary root as C: before a test body runs;
// names, entries and entry_named then turn a find first / find next sequence into values to
// compare. Tests that touch the tree between calls check what the layer keeps from earlier ones,
// so the order of their steps matters.
TEST(HostMounts, PseudoFileSystemsFromMountinfo)
{
    // The fields before the lone hyphen vary in number: none on the cgroup line, one on the root
    // line, two on the /home line. The file system type has to be found after the hyphen and not
    // at a fixed position.
    const std::string mountinfo =
        "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
        "23 22 0:21 / /proc rw,nosuid shared:5 - proc proc rw\n"
        "24 22 0:22 / /sys rw shared:6 - sysfs sysfs rw\n"
        "25 24 0:23 / /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n"
        "26 22 0:5 / /dev rw - devtmpfs udev rw\n"
        "27 26 0:24 / /dev/pts rw - devpts devpts rw\n"
        "28 26 0:25 / /dev/shm rw - tmpfs tmpfs rw\n"
        "29 22 0:26 / /my\\040proc rw - proc proc rw\n"
        "30 22 0:27 / /home rw master:3 propagate_from:2 - ext4 /dev/sda2 rw\n"
        "31 22 0:28 / /tmp rw - tmpfs tmpfs rw\n"
        "garbage\n";
    // A mount point is split into its parent and last name, so /sys/fs/cgroup gives "/sys/fs" and
    // "cgroup", in the order of the input. The ext4 and tmpfs mounts are left out because they
    // hold ordinary files, \040 is decoded to a blank, and the malformed last line is passed over.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"/", "proc"}, {"/", "sys"}, {"/sys/fs", "cgroup"}, {"/", "dev"}, {"/dev", "pts"}, {"/", "my proc"}};
    EXPECT_EQ(pseudo_mounts_of(mountinfo), expected);
    EXPECT_TRUE(pseudo_mounts_of("").empty());
}

std::string string_of(text_view v) { return std::string(v.chars, v.length); }

// Twelve characters hold a full 8.3 name with its dot: 8 + 1 + 3.
text<12> pattern(const char* p)
{
    text<12> t;
    t.assign(view_of(p));
    return t;
}

// Writes behind the layer's back. The function returns void because the ASSERT macros need it; a
// failed one leaves this helper but not the calling test.
void write_file(const std::string& path, const std::string& contents)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(write(fd, contents.data(), contents.size()), static_cast<ssize_t>(contents.size()));
    close(fd);
}

// The text "(missing)" keeps an absent file apart from an empty one, which gives "". Tests of
// files that must not have been made rely on the difference.
std::string read_host_file(const std::string& path)
{
    std::string out;
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) return "(missing)";
    char buffer[256];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<size_t>(n));
    close(fd);
    return out;
}

// A temporary tree mapped as drive C:, the working directory at its root.
class HostTree : public MappedTree {
protected:
    // The drive is mapped before the directory is entered, since the current drive follows from
    // where the working directory lies among the mapped ones.
    void SetUp() override
    {
        make_root("koz-host");
        map_drive('C', "");
        enter("");
    }

    // The names an enumeration delivers; the error that ended it in error.
    std::vector<std::string> names(const std::string& path, uint8_t mask = 0xFF, uint8_t* error = nullptr)
    {
        std::vector<std::string> out;
        for (const dir_entry& e : entries(path, mask, error)) out.push_back(string_of(e.name));
        return out;
    }

    // Passes an empty directory text and the whole path as the pattern, the other form of call
    // from the one a walk uses. The code stored through error is the one find first returned, so
    // it is dos_ok as soon as one entry was found, whatever ends the loop later.
    std::vector<dir_entry> entries(const std::string& path, uint8_t mask = 0xFF, uint8_t* error = nullptr)
    {
        std::vector<dir_entry> out;
        search_record r;
        uint8_t e = dos_find_first(text_view(), view_of(path), mask, find_full_details, r);
        if (error) *error = e;
        while (e == dos_ok) {
            // The entry is copied before find next puts the following one into the same record.
            out.push_back(r.entry);
            e = dos_find_next(r);
        }
        return out;
    }

    // The directory must end with a backslash, as the pattern is appended to it directly. The
    // directory is enumerated anew on each call, so a changed file shows its new details. A
    // missing name is a non-fatal failure and gives a zeroed entry, because a function that
    // returns a value cannot use ASSERT.
    dir_entry entry_named(const std::string& directory, const std::string& dos_name)
    {
        for (const dir_entry& e : entries(directory + "*.*"))
            if (string_of(e.name) == dos_name) return e;
        ADD_FAILURE() << dos_name << " not delivered";
        return dir_entry{};
    }
};

using Names = std::vector<std::string>;

TEST_F(HostTree, RootOrderLabelDotsDirectoriesFiles)
{
    make_dir("zeta");
    make_dir("Alpha");
    make_dir("long directory");
    write_file(at("b.txt"), "b");
    write_file(at("A.TXT"), "a");
    write_file(at("long file name.text"), "long");
    EXPECT_EQ(names("C:\\*.*"), (Names{"C_DRIVE", ".", "..", "ALPHA", "LONG~5UE", "ZETA", "A.TXT", "B.TXT",
                                       "LONG~5XO.TEX"}));
    EXPECT_EQ(names("C:\\ALPHA\\*.*"), (Names{".", ".."}));

    setenv("KOZ_LABEL_C", "work", 1);
    const std::vector<dir_entry> labelled = entries("C:\\*.*");
    ASSERT_FALSE(labelled.empty());
    EXPECT_EQ(string_of(labelled[0].name), "WORK");
    EXPECT_EQ(labelled[0].attribute, attr_volume);
    EXPECT_EQ(labelled[0].date_time, 0u);
    EXPECT_EQ(labelled[0].size, 0);
    EXPECT_EQ(labelled[1].attribute & attr_directory, attr_directory);
}

TEST_F(HostTree, AttributeMaskAndPatterns)
{
    make_dir("sub");
    write_file(at(".hid"), "");
    write_file(at("a.txt"), "");
    write_file(at("bb.txt"), "");
    write_file(at("makefile"), "");
    ASSERT_EQ(mkfifo(at("pipe").c_str(), 0644), 0);
    const struct {
        const char* pattern;
        uint8_t mask;
        Names expected;
    } cases[] = {
        {"*.*", 0x00, {"A.TXT", "BB.TXT", "MAKEFILE"}},
        {"*.*", attr_hidden, {"A.TXT", "BB.TXT", "HID~OS1", "MAKEFILE"}},
        {"*.*", attr_system, {"A.TXT", "BB.TXT", "MAKEFILE", "PIPE"}},
        {"*.*", attr_volume, {"C_DRIVE", "A.TXT", "BB.TXT", "MAKEFILE"}},
        {"*.*", attr_directory, {".", "..", "SUB", "A.TXT", "BB.TXT", "MAKEFILE"}},
        {"*.TXT", 0xFF, {"A.TXT", "BB.TXT"}},
        {"?.TXT", 0xFF, {"A.TXT"}},
        {"*", 0xFF, {"C_DRIVE", ".", "..", "SUB", "HID~OS1", "MAKEFILE", "PIPE"}},
        {"m*.*", 0xFF, {"MAKEFILE"}},
    };
    for (const auto& c : cases) EXPECT_EQ(names(std::string("C:\\") + c.pattern, c.mask), c.expected) << c.pattern;
}

TEST_F(HostTree, PathsResolveThroughAliasesAndCase)
{
    make_dir("long directory");
    make_dir("long directory/Inner");
    write_file(at("long directory/Inner/x.c"), "");
    write_file(at("top.txt"), "");
    const Names inner = {".", "..", "X.C"};
    EXPECT_EQ(names("C:\\LONG~5UE\\INNER\\*.*"), inner);
    EXPECT_EQ(names("c:\\long~5ue\\inner\\*.*"), inner);
    EXPECT_EQ(names("c:/long~5ue/inner/*.*"), inner);
    EXPECT_EQ(names("C:\\LONG~5UE\\.\\INNER\\..\\INNER\\*.*"), inner);
    EXPECT_EQ(names("\\LONG~5UE\\INNER\\*.*"), inner);
    EXPECT_EQ(names("LONG~5UE\\INNER\\*.*"), inner);

    enter("long directory");
    EXPECT_EQ(dos_current_drive(), 2);
    text<255> current;
    EXPECT_EQ(dos_current_directory(0, current), dos_ok);
    EXPECT_EQ(string_of(current), "LONG~5UE");
    EXPECT_EQ(dos_current_directory(3, current), dos_ok);
    EXPECT_EQ(string_of(current), "LONG~5UE");
    EXPECT_EQ(dos_current_directory(4, current), dos_error_bad_drive);
    EXPECT_EQ(names("INNER\\*.*"), inner);
    EXPECT_EQ(names("C:INNER\\*.*"), inner);
    EXPECT_EQ(names("..\\*.T*"), (Names{"TOP.TXT"}));

    const struct {
        const char* path;
        uint8_t error;
    } failures[] = {
        {"C:\\NOSUCH\\*.*", dos_error_path_not_found},
        {"Q:\\*.*", dos_error_path_not_found},
        {"C:\\TOP.TXT\\*.*", dos_error_path_not_found},
        {"C:\\*.NONE", dos_error_no_more_files},
        {"C:\\", dos_error_path_not_found},
    };
    for (const auto& f : failures) {
        uint8_t error = 0;
        EXPECT_TRUE(names(f.path, 0xFF, &error).empty()) << f.path;
        EXPECT_EQ(error, f.error) << f.path;
    }
}

TEST_F(HostTree, LongUtf8NamesGivenInTheCodePageResolve)
{
    // A long name typed in UTF-8 reaches the layer in code page bytes
    // (dos_read_typed_name), upper-cased: it names the host entry it reads
    // as, without regard to case. Names are never cut, and the UTF-8
    // spelling itself still resolves.
    make_dir("R\xC3\xA9sum\xC3\xA9s anciens");
    write_file(at("R\xC3\xA9sum\xC3\xA9s anciens/note.txt"), "");
    make_dir("\xE2\x82\xAC docs");  // the euro sign: no code page reading
    const Names inner = {".", "..", "NOTE.TXT"};
    for (const char* path : {"C:\\R\x90SUM\x90S ANCIENS\\*.*", "C:\\r\x90sum\x90s Anciens\\*.*",
                             "C:\\R\xC3\xA9sum\xC3\xA9s anciens\\*.*"})
        EXPECT_EQ(names(path), inner) << path;
    for (const char* path : {"C:\\R\x90SUM\x90S ANCIEN\\*.*", "C:\\RESUMES ANCIENS\\*.*", "C:\\_ DOCS\\*.*"}) {
        uint8_t error = 0;
        EXPECT_EQ(names(path, 0xFF, &error), Names{}) << path;
        EXPECT_EQ(error, dos_error_path_not_found) << path;
    }
    uint16_t handle = 0;
    ASSERT_EQ(dos_open_read("C:\\R\x90SUM\x90S ANCIENS\\NOTE.TXT"_v, handle), dos_ok);
    EXPECT_EQ(dos_close(handle), dos_ok);
}

TEST_F(HostTree, AWalkGivesEachDirectoryAsItsParentAndOneName)
{
    // A walk gives find first the directory text and the pattern apart, each
    // subdirectory as its parent's text and one name more: what it finds so
    // must be what the whole path finds, in any order of the walk, when the
    // tree changes between calls, and when the name is no directory.
    make_dir("long directory");
    make_dir("long directory/Inner");
    make_dir("one");
    write_file(at("long directory/Inner/x.c"), "");
    write_file(at("one/y.h"), "");
    write_file(at("top.txt"), "");
    const struct {
        const char* directory;
        const char* pattern;
    } walk[] = {
        {"C:\\", "*.*"},          {"C:\\LONG~5UE\\", "*.*"}, {"C:\\LONG~5UE\\INNER\\", "*.C"},
        {"C:\\ONE\\", "*.*"},     {"C:\\LONG~5UE\\INNER\\", "x.*"}, {"c:\\long~5ue\\inner\\", "*.*"},
        {"C:\\ONE\\", "y"},       {"C:\\TOP.TXT\\", "*.*"},  {"C:\\NOSUCH\\", "*.*"},
        {"C:\\ONE\\", "..."},
    };
    struct found {
        Names names;
        uint8_t error;
    };
    std::vector<found> whole;
    for (const auto& w : walk) {
        found f;
        f.names = names(std::string(w.directory) + w.pattern, 0xFF, &f.error);
        whole.push_back(f);
    }
    const auto apart = [](const std::string& directory, const std::string& pattern, uint8_t& error) {
        Names out;
        search_record r;
        error = dos_find_first(view_of(directory), view_of(pattern), 0xFF, find_names_only, r);
        for (uint8_t e = error; e == dos_ok; e = dos_find_next(r)) out.push_back(string_of(r.entry.name));
        return out;
    };
    for (size_t i = 0; i < std::size(walk); ++i) {
        uint8_t error = 0;
        EXPECT_EQ(apart(walk[i].directory, walk[i].pattern, error), whole[i].names) << walk[i].directory << walk[i].pattern;
        EXPECT_EQ(error, whole[i].error) << walk[i].directory << walk[i].pattern;
    }

    // A directory made after its parent was read is found all the same.
    uint8_t error = 0;
    EXPECT_EQ(apart("C:\\ONE\\", "*.*", error), (Names{".", "..", "Y.H"}));
    make_dir("one/new");
    EXPECT_EQ(apart("C:\\ONE\\NEW\\", "*.*", error), (Names{".", ".."}));
    EXPECT_EQ(error, dos_ok);
}

TEST_F(HostTree, CurrentDriveIsTheLongestMappedPrefix)
{
    make_dir("work");
    make_dir("work/src");
    // D: is mapped to a directory inside the root of C:, so work/src lies under both drives. D:
    // has the longer host path and wins, which makes the current drive 3 and the current directory
    // SRC instead of WORK\SRC.
    setenv("KOZ_DRIVE_D", at("work").c_str(), 1);
    enter("work/src");
    EXPECT_EQ(dos_current_drive(), 3);
    text<255> current;
    EXPECT_EQ(dos_current_directory(0, current), dos_ok);
    EXPECT_EQ(string_of(current), "SRC");
    EXPECT_EQ(dos_current_directory(3, current), dos_ok);  // C: stays at its root
    EXPECT_EQ(string_of(current), "");

    // The host's root lies outside both mapped directories. With no drive for the working
    // directory the reload must fail and say why.
    ASSERT_EQ(chdir("/"), 0);
    std::string problem;
    EXPECT_FALSE(host_reload_configuration(problem));
    EXPECT_FALSE(problem.empty());
}

TEST_F(HostTree, AttributesDatesAndSizes)
{
    make_dir("a");
    make_dir("a/sub");
    write_file(at("a/ro.txt"), "12345");
    ASSERT_EQ(chmod(at("a/ro.txt").c_str(), 0444), 0);
    write_file(at("a/.dot"), "");
    ASSERT_EQ(mkfifo(at("a/fifo").c_str(), 0644), 0);
    ASSERT_EQ(symlink("sub", at("a/linkdir").c_str()), 0);
    ASSERT_EQ(symlink("ro.txt", at("a/linkfile").c_str()), 0);
    ASSERT_EQ(symlink("nowhere", at("a/dangle").c_str()), 0);
    const struct {
        const char* dos_name;
        uint8_t attribute;
        file_size size;
    } cases[] = {
        {"SUB", attr_directory, 0},
        {"RO.TXT", attr_read_only | attr_archive, 5},
        {"DOT~6CF", attr_hidden | attr_archive, 0},
        {"FIFO", attr_system, 0},
        {"LINKDIR", attr_system, 0},
        {"LINKFILE", attr_read_only | attr_archive, 5},
        {"DANGLE", attr_system, 0},
    };
    for (const auto& c : cases) {
        const dir_entry e = entry_named("C:\\A\\", c.dos_name);
        EXPECT_EQ(e.attribute, c.attribute) << c.dos_name;
        EXPECT_EQ(e.size, c.size) << c.dos_name;
    }

    // Sparse files beyond 2 GiB and beyond 4 GiB keep their sizes whole, and
    // modification times in and out of range.
    for (const off_t size : {3LL * 1024 * 1024 * 1024, 5LL * 1024 * 1024 * 1024 + 7}) {
        const int fd = open(at("a/big").c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, size), 0);
        close(fd);
        EXPECT_EQ(entry_named("C:\\A\\", "BIG").size, static_cast<file_size>(size));
    }

    struct tm when{};
    when.tm_year = 94;
    when.tm_mon = 2;
    when.tm_mday = 7;
    when.tm_hour = 9;
    when.tm_min = 5;
    when.tm_sec = 5;
    when.tm_isdst = -1;
    const struct {
        time_t mtime;
        uint32_t packed;
    } times[] = {
        {mktime(&when), pack_date_time(1994, 3, 7, 9, 5, 4)},
        {0, pack_date_time(1980, 1, 1, 0, 0, 0)},
        {static_cast<time_t>(7258118400LL), pack_date_time(2107, 12, 31, 23, 59, 58)},  // in 2200
    };
    write_file(at("a/dated"), "");
    for (const auto& t : times) {
        const timespec stamps[2] = {{t.mtime, 0}, {t.mtime, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, at("a/dated").c_str(), stamps, 0), 0);
        EXPECT_EQ(entry_named("C:\\A\\", "DATED").date_time, t.packed) << t.mtime;
    }
}

// The details an enumeration's entries carry are the ones find first was
// asked for, kept by find next while other enumerations run in between.
TEST_F(HostTree, EntriesCarryTheDetailsFindFirstWasAskedFor)
{
    make_dir("sub");
    write_file(at("sub/inner.txt"), "in");
    write_file(at("a.txt"), "ab");
    write_file(at("ro.txt"), "12345");
    ASSERT_EQ(chmod(at("ro.txt").c_str(), 0444), 0);
    const timespec stamps[2] = {{0, 0}, {7258118400LL, 0}};  // modified in 2200
    ASSERT_EQ(utimensat(AT_FDCWD, at("ro.txt").c_str(), stamps, 0), 0);
    const text<12> ro_only[] = {pattern("R*.TXT")};
    const text<12> two[] = {pattern("S?B"), pattern("a.*")};
    const uint32_t ro_date = pack_date_time(2107, 12, 31, 23, 59, 58);
    struct seen {
        uint8_t attribute;
        file_size size;
        bool dated;  // a date other than 0
    };
    // Names only: every attribute bit but read-only is known from the directory.
    const seen sub_bare{attr_directory, 0, false}, a_bare{attr_archive, 0, false}, ro_bare{attr_archive, 0, false};
    const seen sub_full{attr_directory, 0, true}, a_full{attr_archive, 2, true},
        ro_full{attr_archive | attr_read_only, 5, true};
    const struct {
        const char* what;
        find_request request;
        seen sub, a, ro;
    } cases[] = {
        {"names only", find_names_only, sub_bare, a_bare, ro_bare},
        {"full", find_full_details, sub_full, a_full, ro_full},
        {"full for one pattern", {find_details::full, ro_only, 1}, sub_bare, a_bare, ro_full},
        {"full for two patterns", {find_details::full, two, 2}, sub_full, a_full, ro_bare},
        {"no pattern given", {find_details::full, two, 0}, sub_bare, a_bare, ro_bare},
    };
    for (const auto& c : cases) {
        search_record r;
        ASSERT_EQ(dos_find_first(text_view(), "C:\\*.*"_v, 0xFF, c.request, r), dos_ok) << c.what;
        EXPECT_EQ(string_of(r.entry.name), "C_DRIVE") << c.what;
        uint8_t count = 0;
        for (uint8_t e = dos_ok; e == dos_ok; e = dos_find_next(r)) {
            const std::string name = string_of(r.entry.name);
            const seen* expected = name == "SUB" ? &c.sub : name == "A.TXT" ? &c.a : name == "RO.TXT" ? &c.ro : nullptr;
            if (!expected) continue;
            ++count;
            EXPECT_EQ(r.entry.attribute, expected->attribute) << c.what << " " << name;
            EXPECT_EQ(r.entry.size, expected->size) << c.what << " " << name;
            EXPECT_EQ(r.entry.date_time != 0, expected->dated) << c.what << " " << name;
            if (name == "RO.TXT" && expected->dated) {
                EXPECT_EQ(r.entry.date_time, ro_date) << c.what;
            }
            // Another enumeration between two find next calls, asking otherwise.
            if (name == "SUB") {
                const find_request other =
                    c.request.details == find_details::full ? find_names_only : find_full_details;
                search_record inner;
                ASSERT_EQ(dos_find_first(text_view(), "C:\\SUB\\*.TXT"_v, 0xFF, other, inner), dos_ok);
                EXPECT_EQ(string_of(inner.entry.name), "INNER.TXT");
                EXPECT_EQ(inner.entry.size, other.details == find_details::full ? 2 : 0) << c.what;
            }
        }
        EXPECT_EQ(count, 3) << c.what;
    }
}

// An entry whose details are asked for and can no longer be read is never
// delivered; with names only it is delivered as the listing holds it.
TEST_F(HostTree, AnEntryGoneSinceItsListingIsNoEntry)
{
    write_file(at("a.txt"), "a");
    write_file(at("b.txt"), "b");
    write_file(at("c.txt"), "c");
    make_dir("sub");
    search_record bare, full;
    // Both enumerations start before the file is removed, so both listings still hold B.TXT. They
    // differ only in whether its details have to be read when its turn comes.
    ASSERT_EQ(dos_find_first(text_view(), "C:\\*.TXT"_v, 0xFF, find_names_only, bare), dos_ok);
    ASSERT_EQ(dos_find_first(text_view(), "C:\\*.TXT"_v, 0xFF, find_full_details, full), dos_ok);
    ASSERT_EQ(string_of(bare.entry.name), "A.TXT");
    ASSERT_EQ(string_of(full.entry.name), "A.TXT");
    EXPECT_EQ(full.entry.size, 1);
    ASSERT_EQ(unlink(at("b.txt").c_str()), 0);
    ASSERT_EQ(dos_find_next(bare), dos_ok);
    EXPECT_EQ(string_of(bare.entry.name), "B.TXT");  // the listing was read before
    ASSERT_EQ(dos_find_next(full), dos_ok);
    EXPECT_EQ(string_of(full.entry.name), "C.TXT") << "the gone entry is passed over";
    EXPECT_EQ(full.entry.size, 1);
    EXPECT_EQ(dos_find_next(full), dos_error_no_more_files);

    // The same for ".." when the directory itself is gone: "." is delivered
    // before, with names only, as the request names only "..".
    const text<12> dots[] = {pattern("..")};
    ASSERT_EQ(dos_find_first(text_view(), "C:\\SUB\\*.*"_v, 0xFF, {find_details::full, dots, 1}, full), dos_ok);
    ASSERT_EQ(string_of(full.entry.name), ".");
    ASSERT_EQ(rmdir(at("sub").c_str()), 0);
    EXPECT_EQ(dos_find_next(full), dos_error_no_more_files);
    ASSERT_EQ(dos_find_first(text_view(), "C:\\*.*"_v, attr_volume, find_full_details, full), dos_ok);
    EXPECT_EQ(string_of(full.entry.name), "C_DRIVE") << "the label has no status to read";
}

// A path component given back resolves to the entry whose host name it is,
// then to the entry of that DOS name when it is an 8.3 name, then to a host
// name without regard to case; a longer one is never cut to another name.
TEST_F(HostTree, NamesGivenBackAreNeverCutToAnotherEntry)
{
    write_file(at("RESULTS-.LOG"), "kept");
    make_dir("PROJECTS");
    write_file(at("PROJECTS/WRONG.TXT"), "");
    make_dir("projects-2024");
    write_file(at("projects-2024/right.txt"), "right");
    write_file(at("README.TXT"), "upper");
    write_file(at("readme.txt"), "lower");
    write_file(at("makefile"), "rules");
    write_file(at("a$b.log"), "dollar");
    write_file(at("longname-x.text"), "long");
    write_file(at("LONGNAME.TEX"), "short");
    enter("");

    const struct {
        const char* name;
        const char* contents;  // null: not found
    } opened[] = {
        {"C:\\projects-2024\\right.txt", "right"},
        {"C:\\PROJECTS-2024\\RIGHT.TXT", "right"},  // the directory without regard to case
        {"C:\\PROJ~Y7B\\RIGHT.TXT", "right"},
        {"C:\\projects-2025\\right.txt", nullptr},
        {"C:\\results-2026.log", nullptr},
        {"C:\\readme.txt", "lower"},     // the host name byte for byte
        {"C:\\README.TXT", "upper"},
        {"C:\\ReadMe.Txt", "upper"},     // the DOS name
        {"C:\\READ~LJU.TXT", "lower"},
        {"C:\\MAKEFILE.", "rules"},      // as DOS reads a name with an empty extension
        {"C:\\a$b.log", "dollar"},
        {"C:\\A$B.LOG", "dollar"},       // its alias is AB~2ZN.LOG, this its name without regard to case
        {"C:\\AB~2ZN.LOG", "dollar"},
        {"C:\\longname-x.text", "long"},
        {"C:\\LONGNAME-X.TEXT", "long"},
        {"C:\\LONGNAME-Y.TEXT", nullptr},  // never LONGNAME.TEX
        {"C:\\LONGNAME.TEX", "short"},
    };
    for (const auto& o : opened) {
        uint16_t handle = 0;
        const uint8_t error = dos_open_read(view_of(o.name), handle);
        if (!o.contents) {
            EXPECT_NE(error, dos_ok) << o.name;
            continue;
        }
        ASSERT_EQ(error, dos_ok) << o.name;
        char buffer[32];
        uint16_t got = 0;
        EXPECT_EQ(dos_read(handle, buffer, sizeof buffer, got), dos_ok);
        EXPECT_EQ(std::string(buffer, got), o.contents) << o.name;
        (void)dos_close(handle);
    }

    // A search: its directory and a last name that is no pattern resolve the same way.
    EXPECT_EQ(names("C:\\projects-2024\\*.*"), (Names{".", "..", "RIGHT.TXT"}));
    uint8_t error = 0;
    EXPECT_EQ(names("C:\\PROJECTS-2025\\*.*", 0xFF, &error), Names{});
    EXPECT_EQ(error, dos_error_path_not_found);
    EXPECT_EQ(names("C:\\longname-x.text"), (Names{"LONG~Z82.TEX"}));
    EXPECT_EQ(names("C:\\LONGNAME-Y.TEXT", 0xFF, &error), Names{});
    EXPECT_EQ(error, dos_error_no_more_files);
    EXPECT_EQ(names("C:\\readme.txt"), (Names{"READ~LJU.TXT"}));
    EXPECT_EQ(names("C:\\README.TXT"), (Names{"README.TXT"}));
    EXPECT_EQ(names("C:\\projects-2024"), (Names{"PROJ~Y7B"}));

    // A new name is made as given, and found by it on the next run.
    for (const char* name : {"C:\\results-2026.log", "C:\\X$Y.LOG", "C:\\my-audit-log.txt"}) {
        for (int run = 0; run < 2; ++run) {
            uint16_t handle = 0;
            ASSERT_EQ(dos_create(view_of(name), handle), dos_ok) << name << " run " << run;
            EXPECT_EQ(dos_write(handle, "x", 1), dos_ok);
            EXPECT_EQ(dos_close(handle), dos_ok);
            std::string problem;
            ASSERT_TRUE(host_reload_configuration(problem));
        }
    }
    EXPECT_EQ(read_host_file(at("RESULTS-.LOG")), "kept");
    EXPECT_EQ(read_host_file(at("results-2026.log")), "x");
    EXPECT_EQ(read_host_file(at("X$Y.LOG")), "x");
    EXPECT_EQ(read_host_file(at("my-audit-log.txt")), "x");
    EXPECT_EQ(names("C:\\X$Y.LOG"), (Names{"XY~MKU.LOG"}));  // found by its host name, delivered by its alias
    EXPECT_EQ(names("C:\\MY-A~SCG.TXT"), (Names{"MY-A~SCG.TXT"}));
}

// NUL and CON are devices, as on DOS, in any directory that is there and
// with any extension; a host entry of such a name has an alias.
TEST_F(HostTree, DeviceNamesNameDevices)
{
    make_dir("docs");
    write_file(at("docs/nul.txt"), "a file");
    write_file(at("con"), "another");
    enter("");
    EXPECT_EQ(names("C:\\DOCS\\*.*"), (Names{".", "..", "NUL~FPS.TXT"}));
    EXPECT_EQ(names("C:\\CON*"), (Names{"CON~PEC"}));
    uint8_t error = 0;
    EXPECT_EQ(names("C:\\DOCS\\NUL.TXT", 0xFF, &error), Names{});

    for (const char* name : {"C:\\DOCS\\NUL.TXT", "c:\\docs\\nul.txt", "C:\\CON", "C:\\NUL", "C:\\DOCS\\AUX.C"}) {
        uint16_t handle = 0;
        ASSERT_EQ(dos_open_read(view_of(name), handle), dos_ok) << name;
        char buffer[16];
        uint16_t got = 1;
        EXPECT_EQ(dos_read(handle, buffer, sizeof buffer, got), dos_ok);
        EXPECT_EQ(got, 0) << name << " reads as empty, not as the host file";
        (void)dos_close(handle);
    }
    for (const char* name : {"C:\\NUL", "C:\\DOCS\\nul.log", "C:\\DOCS\\NUL.TXT"}) {
        uint16_t handle = 0;
        ASSERT_EQ(dos_create(view_of(name), handle), dos_ok) << name;
        EXPECT_EQ(dos_write(handle, "lost", 4), dos_ok);
        EXPECT_EQ(dos_close(handle), dos_ok);
    }
    EXPECT_EQ(read_host_file(at("docs/nul.txt")), "a file");
    EXPECT_EQ(read_host_file(at("NUL")), "(missing)");
    EXPECT_EQ(read_host_file(at("docs/nul.log")), "(missing)");
    const struct {
        const char* name;
        uint8_t error;
    } refused[] = {
        {"C:\\NOSUCH\\NUL", dos_error_path_not_found},
        {"C:\\PRN", dos_error_access_denied},
        {"C:\\DOCS\\LPT1.LOG", dos_error_access_denied},
        {"C:\\com3", dos_error_access_denied},
    };
    for (const auto& r : refused) {
        uint16_t handle = 0;
        EXPECT_EQ(dos_create(view_of(r.name), handle), r.error) << r.name;
    }
    uint16_t handle = 0;
    EXPECT_EQ(dos_open_read("C:\\NOSUCH\\NUL"_v, handle), dos_error_path_not_found);
}

TEST_F(HostTree, EntriesBeyondThe255CharacterPathAreDelivered)
{
    // 27 levels of eight-character names: the directory text "C:\...\" is
    // 3 + 27 * 9 = 246 characters long. Entries whose path passes 255 are
    // delivered all the same, for the walk to leave out with a warning; the
    // file just delivered opens, though no path names it.
    std::string relative;
    for (int i = 0; i < 27; ++i) relative += (i ? "/" : "") + std::string("DDDDDDDD");
    ASSERT_EQ(system(("mkdir -p '" + at(relative) + "'").c_str()), 0);
    make_dir(relative + "/ABCDEFGH");    // 246 + 8 + 1 = 255
    make_dir(relative + "/ABCDEFGH.X");  // 246 + 10 + 1: too long to enter
    write_file(at(relative + "/ABCDEFGH.TX"), "");   // 246 + 11 = 257
    write_file(at(relative + "/ABCDEF.T"), "");      // 246 + 8 = 254
    write_file(at(relative + "/ABCDEFG.T"), "");     // 246 + 9 = 255
    write_file(at(relative + "/ABCDEFGH.T"), "x");   // 246 + 10 = 256
    std::string dos = "C:\\";
    for (int i = 0; i < 27; ++i) dos += "DDDDDDDD\\";
    ASSERT_EQ(dos.size(), 246u);
    EXPECT_EQ(names(dos + "*.*"),
              (Names{".", "..", "ABCDEFGH", "ABCDEFGH.X", "ABCDEF.T", "ABCDEFG.T", "ABCDEFGH.T", "ABCDEFGH.TX"}));

    search_record r;
    uint8_t found = dos_find_first(view_of(dos), "*.*"_v, 0, find_names_only, r);
    while (found == dos_ok && string_of(r.entry.name) != "ABCDEFGH.T") found = dos_find_next(r);
    ASSERT_EQ(found, dos_ok);
    const std::string whole = dos + "ABCDEFGH.T";
    uint16_t handle = 0;
    ASSERT_EQ(dos_open_read(view_of(whole), handle), dos_ok);
    char byte = 0;
    uint16_t got = 0;
    EXPECT_EQ(dos_read(handle, &byte, 1, got), dos_ok);
    EXPECT_EQ(got, 1u);
    EXPECT_EQ(byte, 'x');
    EXPECT_EQ(dos_close(handle), dos_ok);
    // A directory of 255 characters is read with its "*.*" apart; any other
    // name past 255 characters fails as DOS fails a path too long.
    // (as the walk reads it, below the directory it read before).
    write_file(at(relative + "/ABCDEFGH/IN.TXT"), "");
    ASSERT_EQ(dos_find_first(view_of(dos), "*.*"_v, 0x10, find_names_only, r), dos_ok);
    const std::string deepest = dos + "ABCDEFGH\\";
    ASSERT_EQ(deepest.size(), 255u);
    Names inside;
    for (found = dos_find_first(view_of(deepest), "*.*"_v, 0, find_names_only, r); found == dos_ok;
         found = dos_find_next(r))
        inside.push_back(string_of(r.entry.name));
    EXPECT_EQ(inside, (Names{"IN.TXT"}));
    EXPECT_EQ(dos_find_first(text_view(), view_of(dos + "ABCDEFGH.X\\*.*"), 0, find_names_only, r),
              dos_error_path_not_found);
}

TEST_F(HostTree, EnumerationsKeepTheirOwnPlace)
{
    make_dir("one");
    for (const char* n : {"one/a", "one/b", "one/c", "x", "y"}) write_file(at(n), "");
    search_record outer, inner;
    // The mask 0 leaves out the label and the directories, so the first entry is X and not ONE.
    ASSERT_EQ(dos_find_first(text_view(), "C:\\*.*"_v, 0, find_names_only, outer), dos_ok);
    EXPECT_EQ(string_of(outer.entry.name), "X");
    ASSERT_EQ(dos_find_first(text_view(), "C:\\ONE\\*.*"_v, 0, find_names_only, inner), dos_ok);
    EXPECT_EQ(string_of(inner.entry.name), "A");
    ASSERT_EQ(dos_find_next(outer), dos_ok);
    EXPECT_EQ(string_of(outer.entry.name), "Y");
    ASSERT_EQ(dos_find_next(inner), dos_ok);
    EXPECT_EQ(string_of(inner.entry.name), "B");
    EXPECT_EQ(dos_find_next(outer), dos_error_no_more_files);
    EXPECT_EQ(dos_find_next(outer), dos_error_no_more_files);  // and stays ended

    // Abandoned enumerations give way; the oldest one is then stale.
    for (int i = 0; i < 200; ++i) {
        search_record abandoned;
        ASSERT_EQ(dos_find_first(text_view(), "C:\\*.*"_v, 0, find_names_only, abandoned), dos_ok);
    }
    EXPECT_EQ(dos_find_next(inner), dos_error_no_more_files);
    // A zeroed record belongs to no enumeration and must be refused in the same way.
    search_record never{};
    EXPECT_EQ(dos_find_next(never), dos_error_no_more_files);
}

TEST_F(HostTree, FilesOpenedReadAndCreatedByDosName)
{
    make_dir("Docs");
    write_file(at("Docs/long file name.text"), "contents");
    ASSERT_EQ(mkfifo(at("Docs/fifo").c_str(), 0644), 0);
    ASSERT_EQ(symlink("/dev/zero", at("Docs/zero").c_str()), 0);

    uint16_t handle = 0;
    ASSERT_EQ(dos_open_read("C:\\DOCS\\LONG~5XO.TEX"_v, handle), dos_ok);
    char buffer[32];
    uint16_t got = 0;
    EXPECT_EQ(dos_read(handle, buffer, sizeof buffer, got), dos_ok);
    EXPECT_EQ(std::string(buffer, got), "contents");
    EXPECT_EQ(dos_read(handle, buffer, sizeof buffer, got), dos_ok);
    EXPECT_EQ(got, 0);
    EXPECT_EQ(dos_device_info(handle), 0);
    EXPECT_EQ(dos_close(handle), dos_ok);

    // A FIFO without a writer opens and reads as empty instead of waiting.
    ASSERT_EQ(dos_open_read("docs\\fifo"_v, handle), dos_ok);
    EXPECT_EQ(dos_read(handle, buffer, sizeof buffer, got), dos_ok);
    EXPECT_EQ(got, 0);
    EXPECT_EQ(dos_device_info(handle), 0);
    EXPECT_EQ(dos_close(handle), dos_ok);

    // A device is one (the contents scan closes it unread), and reads as
    // empty; its handle number, reused by a file, is a file's again.
    ASSERT_EQ(dos_open_read("C:\\DOCS\\ZERO"_v, handle), dos_ok);
    EXPECT_EQ(dos_device_info(handle), device_info_is_device);
    EXPECT_EQ(dos_read(handle, buffer, sizeof buffer, got), dos_ok);
    EXPECT_EQ(got, 0);
    EXPECT_EQ(dos_close(handle), dos_ok);
    const uint16_t device_handle = handle;
    ASSERT_EQ(dos_open_read("C:\\DOCS\\LONG~5XO.TEX"_v, handle), dos_ok);
    EXPECT_EQ(handle, device_handle);
    EXPECT_EQ(dos_device_info(handle), 0);
    EXPECT_EQ(dos_read(handle, buffer, sizeof buffer, got), dos_ok);
    EXPECT_EQ(std::string(buffer, got), "contents");
    EXPECT_EQ(dos_close(handle), dos_ok);

    const struct {
        const char* name;
        uint8_t error;
    } refused[] = {
        {"C:\\DOCS", dos_error_access_denied},
        {"C:\\DOCS\\NONE.TXT", dos_error_file_not_found},
        {"C:\\NONE\\X.TXT", dos_error_path_not_found},
        {"C:\\DOCS\\*.*", dos_error_file_not_found},
        {"R:\\X.TXT", dos_error_path_not_found},
    };
    for (const auto& r : refused) EXPECT_EQ(dos_open_read(view_of(r.name), handle), r.error) << r.name;

    // A new name keeps its case on the host; the kept listing learns of it.
    EXPECT_EQ(names("C:\\DOCS\\*.LOG"), Names{});
    ASSERT_EQ(dos_create("c:\\docs\\new.log"_v, handle), dos_ok);
    EXPECT_EQ(dos_write(handle, "first", 5), dos_ok);
    EXPECT_EQ(dos_close(handle), dos_ok);
    EXPECT_EQ(read_host_file(at("Docs/new.log")), "first");
    EXPECT_EQ(names("C:\\DOCS\\*.LOG"), Names{"NEW.LOG"});
    ASSERT_EQ(dos_open_read("C:\\DOCS\\NEW.LOG"_v, handle), dos_ok);
    EXPECT_EQ(dos_close(handle), dos_ok);

    // An existing entry, by alias, is truncated; an overlong name is made as
    // given, never cut to 8.3.
    ASSERT_EQ(dos_create("C:\\DOCS\\LONG~5XO.TEX"_v, handle), dos_ok);
    EXPECT_EQ(dos_write(handle, "new", 3), dos_ok);
    EXPECT_EQ(dos_close(handle), dos_ok);
    EXPECT_EQ(read_host_file(at("Docs/long file name.text")), "new");
    ASSERT_EQ(dos_create("C:\\DOCS\\report-file.text"_v, handle), dos_ok);
    EXPECT_EQ(dos_close(handle), dos_ok);
    EXPECT_EQ(read_host_file(at("Docs/report-file.text")), "");
    EXPECT_EQ(read_host_file(at("Docs/report-f.tex")), "(missing)");

    const struct {
        const char* name;
        uint8_t error;
    } not_created[] = {
        {"C:\\DOCS\\A*B.LOG", dos_error_path_not_found},
        {"C:\\DOCS\\A B.LOG", dos_error_path_not_found},
        {"C:\\DOCS\\", dos_error_path_not_found},
        {"C:\\NONE\\X.LOG", dos_error_path_not_found},
        {"C:\\DOCS", dos_error_access_denied},
        {"C:\\DOCS\\FIFO", dos_error_access_denied},  // no reader: refused, not waited for
    };
    for (const auto& r : not_created) EXPECT_EQ(dos_create(view_of(r.name), handle), r.error) << r.name;
}

TEST_F(HostTree, ReadOnlyFilesAreNeverCreatedOver)
{
    // Whoever runs the tests (root may write any file): a file is read-only
    // exactly when find shows its R attribute, and creating it then fails
    // with access denied and leaves it whole.
    make_dir("docs");
    const struct {
        const char* host_name;  // in docs/, holding "kept"
        mode_t mode;
        const char* dos_name;
        bool read_only;
    } files[] = {
        {"ro.log", 0444, "RO.LOG", true},
        {"group may write.log", 0464, "GROU~TPH.LOG", true},  // by alias; only the owner's bit counts
        {"owner.log", 0600, "OWNER.LOG", false},
        {"wonly.log", 0200, "WONLY.LOG", false},
    };
    for (const auto& f : files) {
        write_file(at(std::string("docs/") + f.host_name), "kept");
        ASSERT_EQ(chmod(at(std::string("docs/") + f.host_name).c_str(), f.mode), 0);
    }
    ASSERT_EQ(symlink("ro.log", at("docs/to-ro").c_str()), 0);
    for (const auto& f : files) {
        SCOPED_TRACE(f.dos_name);
        EXPECT_EQ((entry_named("C:\\DOCS\\", f.dos_name).attribute & attr_read_only) != 0, f.read_only);
        uint16_t handle = 0;
        const uint8_t error = dos_create(view_of(std::string("C:\\DOCS\\") + f.dos_name), handle);
        if (error == dos_ok) (void)dos_close(handle);
        ASSERT_EQ(chmod(at(std::string("docs/") + f.host_name).c_str(), 0600), 0);
        EXPECT_EQ(error, f.read_only ? dos_error_access_denied : dos_ok);
        EXPECT_EQ(read_host_file(at(std::string("docs/") + f.host_name)), f.read_only ? "kept" : "");
        ASSERT_EQ(chmod(at(std::string("docs/") + f.host_name).c_str(), f.mode), 0);
    }
    // A link shows, and is refused by, what it points to.
    EXPECT_EQ(entry_named("C:\\DOCS\\", "TO-RO").attribute & attr_read_only, attr_read_only);
    uint16_t handle = 0;
    EXPECT_EQ(dos_create("C:\\DOCS\\TO-RO"_v, handle), dos_error_access_denied);
    EXPECT_EQ(read_host_file(at("docs/ro.log")), "kept");
}

TEST(HostFiles, WriteFailuresAndDeviceInformation)
{
    // Without this, writing to a pipe with no reader would end the process with SIGPIPE before the
    // write could return its error.
    signal(SIGPIPE, SIG_IGN);
    // On Linux, writes to /dev/full fail with ENOSPC, which gives a full disk without filling one.
    // It is also a character device, so the device bit 0x80 is set, unlike for the pipe below.
    const int full = open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    EXPECT_EQ(dos_write(static_cast<uint16_t>(full), "x", 1), dos_error_disk_full);
    EXPECT_EQ(dos_device_info(static_cast<uint16_t>(full)), 0x80);
    close(full);

    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    close(ends[0]);
    EXPECT_EQ(dos_write(static_cast<uint16_t>(ends[1]), "x", 1), dos_error_write_fault);
    EXPECT_EQ(dos_device_info(static_cast<uint16_t>(ends[1])), 0);
    close(ends[1]);
    // The descriptor has already been closed by the host call, so the number is no longer valid
    // and the second close must report it.
    EXPECT_EQ(dos_close(static_cast<uint16_t>(ends[1])), dos_error_invalid_handle);

    uint16_t self = 0;
    ASSERT_EQ(dos_open_program_file(self), dos_ok);
    char magic[4];
    uint16_t got = 0;
    EXPECT_EQ(dos_read(self, magic, 4, got), dos_ok);
    // An ELF file starts with the byte 7Fh and the letters ELF. The literal is split because E is
    // a hexadecimal digit and would otherwise be taken into the escape.
    EXPECT_EQ(std::string(magic, got), "\x7f" "ELF");
    (void)dos_close(self);
}

}  // namespace
