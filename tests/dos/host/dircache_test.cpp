// What the host layer keeps about directories never outlives a change of the
// tree: after a file made through the layer, and after a command run under
// /X that changes the tree behind the layer's back, the next listing, find
// and open see the tree as it now is, not as it was kept.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "dos/host/host.h"
#include "mapped_tree.h"
#include "text_helpers.h"

namespace {

void write_file(const std::string& path, const std::string& contents)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(write(fd, contents.data(), contents.size()), static_cast<ssize_t>(contents.size()));
    close(fd);
}

// The tree of each probe: a directory whose DOS name a new file of its name
// in capitals would take, holding a file of the same kind, a second file and
// a subdirectory, and a file that a command removes.
class KeptDirectories : public MappedTree {
protected:
    void SetUp() override { make_root("koz-dircache"); }

    void make_probe_tree(const std::string& name)
    {
        make_dir(name);
        make_dir(name + "/longdir");
        write_file(at(name + "/longdir/aaa.txt"), "old\n");
        write_file(at(name + "/longdir/b.txt"), "b\n");
        make_dir(name + "/longdir/sub");
        write_file(at(name + "/longdir/sub/s.txt"), "s\n");
        write_file(at(name + "/gone.txt"), "gone\n");
        map_drive('C', name);
        enter(name);
    }

    // The names an enumeration delivers, one blank apart, else "error N";
    // directory and pattern apart, as a walk gives them.
    static std::string found(const std::string& directory, const std::string& pattern)
    {
        search_record r;
        uint8_t e = dos_find_first(view_of(directory), view_of(pattern), 0xFF, find_names_only, r);
        if (e != dos_ok) return "error " + std::to_string(e);
        std::string out;
        for (; e == dos_ok; e = dos_find_next(r)) out += (out.empty() ? "" : " ") + str(r.entry.name);
        return out;
    }

    // The contents of a file opened by DOS name, else "error N".
    static std::string contents(const std::string& name)
    {
        uint16_t handle = 0;
        const uint8_t e = dos_open_read(view_of(name), handle);
        if (e != dos_ok) return "error " + std::to_string(e);
        std::string out;
        char buffer[64];
        uint16_t got = 0;
        while (dos_read(handle, buffer, sizeof buffer, got) == dos_ok && got > 0) out.append(buffer, got);
        EXPECT_EQ(dos_close(handle), dos_ok);
        return out;
    }

    // Fills everything kept with what leads into LONGDIR: the listings, the
    // walk's places (C:\, then C:\LONGDIR\), the path resolved last and the
    // entry delivered last, whose enumeration stays open.
    void use_the_tree(search_record& open_enumeration)
    {
        EXPECT_EQ(found("", "C:\\*.*"), "C_DRIVE . .. LONGDIR GONE.TXT");
        EXPECT_EQ(contents("C:\\GONE.TXT"), "gone\n");
        EXPECT_EQ(found("C:\\", "*.*"), "C_DRIVE . .. LONGDIR GONE.TXT");
        EXPECT_EQ(found("C:\\LONGDIR\\SUB\\", "*.*"), ". .. S.TXT");
        EXPECT_EQ(contents("C:\\LONGDIR\\B.TXT"), "b\n");
        ASSERT_EQ(dos_find_first("C:\\LONGDIR\\"_v, "AAA.TXT"_v, 0xFF, find_names_only, open_enumeration), dos_ok);
        EXPECT_EQ(contents("C:\\LONGDIR\\AAA.TXT"), "old\n");
    }
};

void create_file(const char* name, const std::string& text)
{
    uint16_t handle = 0;
    ASSERT_EQ(dos_create(view_of(name), handle), dos_ok) << name;
    ASSERT_EQ(dos_write(handle, text.data(), static_cast<uint16_t>(text.size())), dos_ok);
    ASSERT_EQ(dos_close(handle), dos_ok);
}

void run_command(const char* command)
{
    uint16_t word = 0xFFFF;
    ASSERT_EQ(dos_execute("/bin/sh"_v, view_of(std::string("/c ") + command), word), dos_ok);
    ASSERT_EQ(word, 0);
}

struct probe {
    char kind;  // 'f': found in directory with pattern; 'o': contents opened
    const char* directory_or_name;
    const char* pattern;
    const char* expected;
};

TEST_F(KeptDirectories, ChangesAreSeenByTheNextListingFindAndOpen)
{
    const struct {
        const char* change;
        void (*make)();
        std::vector<probe> probes;  // each the first call after the change
    } rows[] = {
        // New entries beside the kept ones (a file made through the layer
        // moves no other entry's name).
        {"files made through the layer",
         [] {
             create_file("C:\\LONGDIR\\aaa-new-name.txt", "new\n");
             create_file("C:\\long-new-file", "");
         },
         {{'f', "", "C:\\*.*", "C_DRIVE . .. LONGDIR GONE.TXT LONG~2LD"},
          {'f', "C:\\LONGDIR\\", "*.*", ". .. SUB AAA-~6T2.TXT AAA.TXT B.TXT"},
          {'f', "", "C:\\LONGDIR\\AAA*.*", "AAA-~6T2.TXT AAA.TXT"},
          {'o', "C:\\LONGDIR\\AAA-~6T2.TXT", "", "new\n"},
          {'o', "C:\\LONGDIR\\AAA.TXT", "", "old\n"},
          {'o', "C:\\LONG~2LD", "", ""},
          {'f', "C:\\LONGDIR\\SUB\\", "*.*", ". .. S.TXT"},
          {'o', "C:\\GONE.TXT", "", "gone\n"}}},
        // The file LONGDIR takes its name from the directory longdir, and
        // AAA.TXT in it takes its name from aaa.txt.
        {"a command run under /X",
         [] {
             run_command("echo new > longdir/AAA.TXT && : > LONGDIR && rm gone.txt && "
                         "mkdir made && echo m > made/m.txt");
         },
         {{'o', "C:\\LONGDIR\\AAA.TXT", "", "error 3"},  // the name delivered last
          {'o', "C:\\LONGDIR\\B.TXT", "", "error 3"},    // the path resolved last
          {'f', "C:\\LONGDIR\\SUB\\", "*.*", "error 3"}, // below the walk's last place
          {'f', "C:\\LONGDIR\\", "*.*", "error 3"},
          {'f', "", "C:\\LONGDIR\\*.*", "error 3"},
          {'o', "C:\\LONGDIR", "", ""},
          {'o', "C:\\LONG~J4T\\AAA.TXT", "", "new\n"},
          {'o', "C:\\LONG~J4T\\AAA~I4W.TXT", "", "old\n"},
          {'f', "C:\\LONG~J4T\\", "*.*", ". .. SUB AAA.TXT AAA~I4W.TXT B.TXT"},
          {'f', "C:\\LONG~J4T\\SUB\\", "*.*", ". .. S.TXT"},
          {'f', "", "C:\\*.*", "C_DRIVE . .. LONG~J4T MADE LONGDIR"},
          {'o', "C:\\GONE.TXT", "", "error 2"},
          {'f', "C:\\", "GONE.TXT", "error 18"},
          {'f', "C:\\MADE\\", "*.*", ". .. M.TXT"},
          {'o', "C:\\MADE\\M.TXT", "", "m\n"}}},
    };
    int tree = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.change);
        for (const probe& p : row.probes) {
            make_probe_tree("tree" + std::to_string(tree++));
            search_record open_enumeration;
            use_the_tree(open_enumeration);
            row.make();
            const std::string got =
                p.kind == 'o' ? contents(p.directory_or_name) : found(p.directory_or_name, p.pattern);
            EXPECT_EQ(got, p.expected) << p.directory_or_name << p.pattern;
        }
    }
}

}  // namespace
