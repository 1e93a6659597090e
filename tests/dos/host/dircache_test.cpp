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

// The tree of each probe: a directory whose alias a new file of a lower
// host name would take, holding two long names that share an alias stem and
// a subdirectory, and a file that a command removes.
class KeptDirectories : public MappedTree {
protected:
    void SetUp() override { make_root("koz-dircache"); }

    void make_probe_tree(const std::string& name)
    {
        make_dir(name);
        make_dir(name + "/long-dir-b");
        write_file(at(name + "/long-dir-b/aaa-long-other.txt"), "old\n");
        write_file(at(name + "/long-dir-b/b.txt"), "b\n");
        make_dir(name + "/long-dir-b/sub");
        write_file(at(name + "/long-dir-b/sub/s.txt"), "s\n");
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

    // Fills everything kept with what leads into LONG-D~1: the listings, the
    // walk's places (C:\, then C:\LONG-D~1\), the path resolved last and the
    // entry delivered last, whose enumeration stays open.
    void use_the_tree(search_record& open_enumeration)
    {
        EXPECT_EQ(found("", "C:\\*.*"), "C_DRIVE . .. LONG-D~1 GONE.TXT");
        EXPECT_EQ(contents("C:\\GONE.TXT"), "gone\n");
        EXPECT_EQ(found("C:\\", "*.*"), "C_DRIVE . .. LONG-D~1 GONE.TXT");
        EXPECT_EQ(found("C:\\LONG-D~1\\SUB\\", "*.*"), ". .. S.TXT");
        EXPECT_EQ(contents("C:\\LONG-D~1\\B.TXT"), "b\n");
        ASSERT_EQ(dos_find_first("C:\\LONG-D~1\\"_v, "AAA-LO~1.TXT"_v, 0xFF, find_names_only, open_enumeration),
                  dos_ok);
        EXPECT_EQ(contents("C:\\LONG-D~1\\AAA-LO~1.TXT"), "old\n");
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

// What both kinds of change make of the tree: the file long-dir-a takes
// LONG-D~1 from the directory long-dir-b, and aaa-long-name.txt takes
// AAA-LO~1.TXT from aaa-long-other.txt in it. Each probe is the first call
// after the change.
const probe after_either[] = {
    {'o', "C:\\LONG-D~1\\AAA-LO~1.TXT", "", "error 3"},  // the name delivered last
    {'o', "C:\\LONG-D~1\\B.TXT", "", "error 3"},         // the path resolved last
    {'f', "C:\\LONG-D~1\\SUB\\", "*.*", "error 3"},      // below the walk's last place
    {'f', "C:\\LONG-D~1\\", "*.*", "error 3"},
    {'f', "", "C:\\LONG-D~1\\*.*", "error 3"},
    {'o', "C:\\LONG-D~1", "", ""},
    {'o', "C:\\LONG-D~2\\AAA-LO~1.TXT", "", "new\n"},
    {'o', "C:\\LONG-D~2\\AAA-LO~2.TXT", "", "old\n"},
    {'f', "C:\\LONG-D~2\\", "*.*", ". .. SUB AAA-LO~1.TXT AAA-LO~2.TXT B.TXT"},
    {'f', "C:\\LONG-D~2\\SUB\\", "*.*", ". .. S.TXT"},
};

TEST_F(KeptDirectories, ChangesAreSeenByTheNextListingFindAndOpen)
{
    const struct {
        const char* change;
        void (*make)();
        std::vector<probe> also;
    } rows[] = {
        {"files made through the layer",
         [] {
             create_file("C:\\LONG-D~1\\aaa-long-name.txt", "new\n");
             create_file("C:\\long-dir-a", "");
         },
         {{'f', "", "C:\\*.*", "C_DRIVE . .. LONG-D~2 GONE.TXT LONG-D~1"},
          {'o', "C:\\GONE.TXT", "", "gone\n"}}},
        {"a command run under /X",
         [] {
             run_command("echo new > long-dir-b/aaa-long-name.txt && : > long-dir-a && rm gone.txt && "
                         "mkdir made && echo m > made/m.txt");
         },
         {{'f', "", "C:\\*.*", "C_DRIVE . .. LONG-D~2 MADE LONG-D~1"},
          {'o', "C:\\GONE.TXT", "", "error 2"},
          {'f', "C:\\", "GONE.TXT", "error 18"},
          {'f', "C:\\MADE\\", "*.*", ". .. M.TXT"},
          {'o', "C:\\MADE\\M.TXT", "", "m\n"}}},
    };
    int tree = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.change);
        std::vector<probe> probes(std::begin(after_either), std::end(after_either));
        probes.insert(probes.end(), row.also.begin(), row.also.end());
        for (const probe& p : probes) {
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
