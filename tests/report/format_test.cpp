// The line of a hit in every report style, the custom template and its codes,
// and the directory-listing line.
#include <gtest/gtest.h>

#include <string>

#include "report/report.h"
#include "search/search.h"
#include "text_helpers.h"

namespace {


// Runs one directory entry through the report formatter and compares the resulting text, and the
// returned whole-or-cut flag, with literal expectations. Tests build an entry, pick a style or
// template, and go through the fixture's line helpers, which read the template and the start
// directory from the global report_settings. A test that needs another start directory or template
// must therefore store it there before formatting. The flag of the latest line is kept in a
// static, so it has to be read before the next line is made. Smaller builders for dates, names,
// attributes and template expansion are also called directly, with buffers of chosen capacity.
dir_entry make_entry(const char* name, file_size size, uint32_t stamp, uint8_t attribute)
{
    dir_entry e{};
    e.name.assign(view_of(name));
    e.size = size;
    e.date_time = stamp;
    e.attribute = attribute;
    return e;
}

// REPORT.TXT, 4096 bytes, 7 March 1994 09:05:04, read-only and archive.
dir_entry report_txt() { return make_entry("REPORT.TXT", 4096, pack_date_time(1994, 3, 7, 9, 5, 4), 0x21); }

// The settings are globals, so a test can leave values behind for the next one. SetUp restores the
// search settings and the start directory, but custom_template keeps the last value stored: a test
// using the custom style must set its own.
class ReportFormat : public ::testing::Test {
protected:
    void SetUp() override
    {
        search_settings = search_option_values{};
        // Stored without a closing backslash, while the directories passed to line() end in one.
        // The relative-path expectations depend on that difference.
        report_settings.start_dir.assign("C:\\WORK"_v);
    }
    void TearDown() override { search_settings = search_option_values{}; }

    // The line; whole_line tells whether format_hit_line called it whole.
    static std::string line(const dir_entry& e, const std::string& directory, hit_style style, bool second = false)
    {
        hit_line out;
        // The form carries pointers into report_settings rather than values of its own, so
        // whatever a test stored there last is what this call sees.
        whole_line = format_hit_line(e, view_of(directory),
                                     hit_line_form{style, &report_settings.custom_template, &report_settings.start_dir},
                                     out, second);
        return str(out);
    }
    // Overwritten by each call of line(), and so by custom() too. Check it straight after the call
    // it belongs to.
    static inline bool whole_line = false;
    // Stores tmpl in report_settings before formatting, since line() takes the template from
    // there. The template stays stored after the call.
    static std::string custom(const dir_entry& e, const std::string& directory, const std::string& tmpl,
                              bool second = false)
    {
        report_settings.custom_template.assign(view_of(tmpl));
        return line(e, directory, hit_style::custom, second);
    }
};

TEST_F(ReportFormat, WorkedExampleInEveryStyle)
{
    // Separators belong to some parts and not to others: the directory keeps its closing backslash
    // and the drive its colon, while the extension comes without its dot. The date_time style
    // writes the hour with a leading zero.
    const struct {
        hit_style style;
        const char* expected;
    } cases[] = {
        {hit_style::full_path, "C:\\WORK\\SRC\\REPORT.TXT"},
        {hit_style::name_only, "REPORT.TXT"},
        {hit_style::directory_only, "C:\\WORK\\SRC\\"},
        {hit_style::drive_only, "C:"},
        {hit_style::date_time, "03/07/94-09:05:04"},
        {hit_style::date_only, "03/07/94"},
        {hit_style::size_only, "4096"},
        {hit_style::listing_line, "REPORT   TXT      4096 03-07-94  09:05a"},
        {hit_style::name_without_extension, "REPORT"},
        {hit_style::extension_only, "TXT"},
        {hit_style::path_without_extension, "C:\\WORK\\SRC\\REPORT"},
        {hit_style::path_without_drive, "\\WORK\\SRC\\REPORT.TXT"},
        {hit_style::relative_path, ".\\SRC\\REPORT.TXT"},
    };
    for (const auto& c : cases) EXPECT_EQ(line(report_txt(), "C:\\WORK\\SRC\\", c.style), c.expected) << int(c.style);
    // Bars between the codes make padding visible. ~z is right-aligned in 12 columns, so 4096 gets
    // eight blanks, and ~t pads the hour with a blank where the date_time style has a zero.
    // Attribute 0x21 sets bits 0x01 and 0x20, which turns r and a into capitals.
    EXPECT_EQ(custom(report_txt(), "C:\\WORK\\SRC\\", "~d|~p|~f|~e|~z|~c|~t|~a"),
              "C:|\\WORK\\SRC\\|REPORT|TXT|        4096|03/07/94| 9:05:04|RhsvdAm");
}

// Sizes are unsigned and kept whole: a FAT32 file of 2 GiB to 4 GiB - 1 (and a
// larger host file) is shown as its number of bytes, never negative or cut.
TEST_F(ReportFormat, SizesBeyondTwoGigabytes)
{
    // The two size fields differ in width: 10 columns in the listing, 12 in the template. Ten
    // digits fill the listing field and touch the extension, as in DAT2147483648. A longer number
    // widens its field instead of losing digits, so the 12-digit size moves the listing's date two
    // columns right, and the 20-digit one overruns both fields.
    const struct {
        file_size size;
        const char* size_only;
        const char* listing;
        const char* template_field;
    } cases[] = {
        {2147483648u, "2147483648", "BIG      DAT2147483648 03-07-94  09:05a", "  2147483648"},
        {3000000000u, "3000000000", "BIG      DAT3000000000 03-07-94  09:05a", "  3000000000"},
        {4294967295u, "4294967295", "BIG      DAT4294967295 03-07-94  09:05a", "  4294967295"},
        {5000000000u, "5000000000", "BIG      DAT5000000000 03-07-94  09:05a", "  5000000000"},
        {999999999999u, "999999999999", "BIG      DAT999999999999 03-07-94  09:05a", "999999999999"},
        {18446744073709551615u, "18446744073709551615", "BIG      DAT18446744073709551615 03-07-94  09:05a",
         "18446744073709551615"},
    };
    for (const auto& c : cases) {
        const dir_entry big = make_entry("BIG.DAT", c.size, pack_date_time(1994, 3, 7, 9, 5, 4), 0x20);
        EXPECT_EQ(line(big, "C:\\", hit_style::size_only), c.size_only);
        EXPECT_EQ(line(big, "C:\\", hit_style::listing_line), c.listing);
        EXPECT_EQ(custom(big, "C:\\", "~z"), c.template_field);
    }
}

TEST_F(ReportFormat, NameWithoutDotAndDirectoryEntry)
{
    // With no dot, the whole name is the base and the extension is empty. The listing still
    // reserves the extension's columns: 8 for the base, 1 blank, 3 for the extension, then 10 for
    // the size, which puts eight blanks before 123456.
    const dir_entry makefile = make_entry("MAKEFILE", 123456, pack_date_time(2005, 12, 31, 0, 30, 0), 0x20);
    EXPECT_EQ(line(makefile, "C:\\", hit_style::listing_line), "MAKEFILE        123456 12-31-05  12:30a");
    EXPECT_EQ(line(makefile, "C:\\", hit_style::name_without_extension), "MAKEFILE");
    EXPECT_EQ(line(makefile, "C:\\", hit_style::extension_only), "");
    EXPECT_EQ(line(makefile, "C:\\", hit_style::date_time), "12/31/05-00:30:00");
    // The brackets show that an empty extension expands to nothing, not to blanks, and that the
    // root's path is a single backslash.
    EXPECT_EQ(custom(makefile, "C:\\", "[~f][~e][~p]"), "[MAKEFILE][][\\]");

    // Attribute bit 0x10 marks a directory, whose listing shows <DIR> in place of the size. The
    // date still starts after 23 characters, as it does for a file whose size fits its field.
    const dir_entry src = make_entry("SRC", 0, pack_date_time(1994, 3, 7, 9, 5, 4), 0x10);
    EXPECT_EQ(line(src, "C:\\WORK\\", hit_style::listing_line), "SRC          <DIR>     03-07-94  09:05a");
}

TEST_F(ReportFormat, ListingClockAndNameColumns)
{
    // The 12-hour clock has its edges at hours 0 and 12: 0:30 is 12:30a, 12:59 is 12:59p, and
    // 13:00 is the first to wrap, to 01:00p.
    const struct {
        uint16_t hour, minute;
        const char* expected;
    } clocks[] = {
        {12, 0, "01-02-03  12:00p"},  {0, 0, "01-02-03  12:00a"},  {13, 0, "01-02-03  01:00p"},
        {11, 59, "01-02-03  11:59a"}, {23, 7, "01-02-03  11:07p"}, {1, 0, "01-02-03  01:00a"},
        {0, 30, "01-02-03  12:30a"},  {12, 59, "01-02-03  12:59p"}, {23, 59, "01-02-03  11:59p"},
    };
    for (const auto& c : clocks) {
        // The expected text is exactly 16 characters: 8 of date, 2 blanks and 6 of time. The 58
        // seconds passed in do not appear.
        text<16> out;
        dir_date_time_text(date_time{2003, 1, 2, c.hour, c.minute, 58}, out);
        EXPECT_EQ(str(out), c.expected) << c.hour << ":" << c.minute;
    }

    const struct {
        const char* name;
        const char* expected;
    } names[] = {
        {"A.B", "A        B  "},
        {"REPORT.TXT", "REPORT   TXT"},
        {"NAME", "NAME        "},
        {"12345678.123", "12345678 123"},
    };
    for (const auto& c : names) {
        // Twelve characters is the full width of the columns, so short names must be padded to the
        // end: A.B becomes A, eight blanks, B and two blanks.
        text<12> out;
        dir_name_columns(view_of(c.name), out);
        EXPECT_EQ(str(out), c.expected) << c.name;
    }
}

TEST_F(ReportFormat, SmallTextBuilders)
{
    // One buffer serves both calls, so date_text must replace the time already in it, not append.
    // Either result fills the 8 characters exactly.
    text<8> t;
    time_text(pack_date_time(1999, 11, 30, 23, 59, 58), t);
    EXPECT_EQ(str(t), "23:59:58");
    date_text(pack_date_time(2000, 1, 9, 0, 0, 0), t);
    EXPECT_EQ(str(t), "01/09/00");

    // One letter per attribute bit, a capital when the bit is set. 0x12 is 0x10 and 0x02, giving D
    // and H; 0x8C is 0x80, 0x08 and 0x04, giving M, V and S. Bit 0x40 has no letter, so 0x40 reads
    // like 0x00.
    const struct {
        uint8_t attribute;
        const char* expected;
    } attributes[] = {{0x00, "rhsvdam"}, {0x40, "rhsvdam"}, {0xFF, "RHSVDAM"}, {0x12, "rHsvDam"}, {0x8C, "rhSVdaM"}};
    for (const auto& c : attributes) {
        text<7> out;
        attribute_text(c.attribute, out);
        EXPECT_EQ(str(out), c.expected) << int(c.attribute);
    }

    entry_parts parts;
    fill_entry_parts(make_entry("LONGNAME.C", 2147483647, 0, 0), parts);
    EXPECT_EQ(str(parts.base_name), "LONGNAME");
    EXPECT_EQ(str(parts.extension), "C");
    EXPECT_EQ(str(parts.size_text), "  2147483647");
    // Positions count from 1, and a name without a dot gives its length plus one: 9 for the 8
    // letters of MAKEFILE. Either way the base name is one character shorter than the position.
    EXPECT_EQ(dot_position("REPORT.TXT"_v), 7);
    EXPECT_EQ(dot_position("MAKEFILE"_v), 9);
}

TEST_F(ReportFormat, RelativePathStyle)
{
    // Three outcomes: below the start directory the path begins with a dot, elsewhere on the same
    // drive only the drive is dropped, and on another drive the path stays full. C:\WORKS is not
    // below C:\WORK although the letters match, so the match must end at a backslash. A start of
    // C: stands for the root.
    const struct {
        const char* start_dir;
        const char* directory;
        const char* expected;
    } cases[] = {
        {"C:\\WORK", "C:\\WORK\\", ".\\REPORT.TXT"},
        {"C:\\WORK", "C:\\WORK\\SRC\\", ".\\SRC\\REPORT.TXT"},
        {"C:\\WORK", "C:\\WORKS\\", "\\WORKS\\REPORT.TXT"},
        {"C:\\WORK", "C:\\", "\\REPORT.TXT"},
        {"C:\\WORK", "D:\\X\\", "D:\\X\\REPORT.TXT"},
        {"C:", "C:\\SRC\\", ".\\SRC\\REPORT.TXT"},
        {"C:", "C:\\", ".\\REPORT.TXT"},
        {"C:", "D:\\", "D:\\REPORT.TXT"},
    };
    for (const auto& c : cases) {
        report_settings.start_dir.assign(view_of(c.start_dir));
        EXPECT_EQ(line(report_txt(), c.directory, hit_style::relative_path), c.expected)
            << c.start_dir << " " << c.directory;
    }

    // Host paths may be longer than any DOS path: a start directory is whole
    // (its first 79 characters would be a directory above it), and a line
    // below it is whole up to the line's 255 characters.
    const std::string long_dir = "C:\\" + std::string(71, 'A') + "\\" + std::string(8, 'B');  // 83
    const std::string longer_dir = long_dir + "\\" + std::string(40, 'C');                       // 124
    // The last row is not below its start directory, so its expectation is the full path minus the
    // two characters of the drive.
    const struct {
        std::string start_dir;
        std::string directory;
        std::string expected;
    } long_cases[] = {
        {long_dir, long_dir + "\\", ".\\REPORT.TXT"},
        {long_dir, long_dir + "\\SRC\\", ".\\SRC\\REPORT.TXT"},
        {longer_dir, longer_dir + "\\SRC\\", ".\\SRC\\REPORT.TXT"},
        {"C:\\WORK", longer_dir + "\\", (longer_dir + "\\REPORT.TXT").substr(2)},
    };
    for (const auto& c : long_cases) {
        report_settings.start_dir.assign(view_of(c.start_dir));
        EXPECT_EQ(line(report_txt(), c.directory, hit_style::relative_path), c.expected)
            << c.start_dir << " " << c.directory;
    }
}

TEST_F(ReportFormat, TemplateCodes)
{
    // A code written twice in a row yields the code itself as text, so ~f~f gives ~f, while a lone
    // tilde before a code stays as it is. Codes are lower case: ~D and the unknown ~x pass through
    // unchanged.
    const struct {
        const char* tmpl;
        const char* expected;
    } cases[] = {
        {"~f~f", "~f"},
        {"~~f", "~REPORT"},
        {"~~", "~~"},
        {"~D~F~x", "~D~F~x"},
        {"plain text", "plain text"},
        {"~d~p~f.BAK", "C:\\WORK\\SRC\\REPORT.BAK"},
        {"~f~e~z", "REPORTTXT        4096"},
        {"~e~e~a", "~eRhsvdAm"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(custom(report_txt(), "C:\\WORK\\SRC\\", c.tmpl), c.expected) << c.tmpl;
}

// A line keeps up to dos_hit_line_limit characters (255 on the host, where
// these tests run), and says when it lost any: to the limit, to a template
// step, or to a relative path whose full path was too long to hold.
TEST_F(ReportFormat, LinesUpToTheLimitAndWhetherWhole)
{
    static_assert(dos_hit_line_limit == 255, "the host's lines hold 255 characters");
    // Three characters of root, the filler and a closing backslash add up to length. It must be at
    // least 4, because length - 4 is unsigned and would wrap to a huge count.
    const auto dir = [](size_t length) { return "C:\\" + std::string(length - 4, 'D') + "\\"; };
    std::string sizes;  // "~z|" 19 times: 247 characters
    std::string expanded;
    // Each 3-character step expands to 13: the 12-column size and a bar. 19 * 13 = 247, so 8 more
    // characters reach 255 exactly and 9 pass it by one.
    for (int i = 0; i < 19; ++i) {
        sizes += "~z|";
        expanded += "        4096|";
    }
    const std::string path_252 = dir(254).substr(2);  // a ~p of 252 characters
    // Where the cut happens decides the result. For dir(247), path_without_drive counts only what
    // is left after the drive, 257 - 2 = 255, and is whole. For dir(246), relative_path first
    // holds the full path of 256, loses one character and then drops the drive, so a line of 253
    // is still reported as cut.
    const struct {
        std::string directory;
        hit_style style;
        std::string tmpl;  // for the custom style
        bool second;
        std::string expected;
        bool whole;
    } cases[] = {
        // Past the old 127 characters: whole.
        {dir(150), hit_style::full_path, "", false, dir(150) + "REPORT.TXT", true},
        {dir(245), hit_style::full_path, "", false, dir(245) + "REPORT.TXT", true},  // 255
        {dir(246), hit_style::full_path, "", false, (dir(246) + "REPORT.TXT").substr(0, 255), false},
        {dir(247), hit_style::path_without_drive, "", false, (dir(247) + "REPORT.TXT").substr(2), true},
        {dir(248), hit_style::path_without_drive, "", false, (dir(248) + "REPORT.TXT").substr(2, 255), false},
        {dir(255), hit_style::directory_only, "", true, dir(255), true},
        {dir(249), hit_style::path_without_extension, "", false, dir(249) + "REPORT", true},
        {dir(250), hit_style::path_without_extension, "", false, (dir(250) + "REPORT").substr(0, 255), false},
        // Not below C:\WORK: the path from the root, whole while the full
        // path it is taken from holds 255 characters.
        {dir(245), hit_style::relative_path, "", false, (dir(245) + "REPORT.TXT").substr(2), true},
        {dir(246), hit_style::relative_path, "", false, (dir(246) + "REPORT.TXT").substr(2, 253), false},
        // A template's expansion: exactly 255 is whole, 256 is not.
        {"C:\\", hit_style::custom, sizes + "12345678", false, expanded + "12345678", true},
        {"C:\\", hit_style::custom, sizes + "123456789", false, (expanded + "123456789").substr(0, 255), false},
        {"C:\\", hit_style::custom, sizes + "12345678", true, expanded + "12345678", true},
        // A step that lost characters is a cut, though a doubled code's
        // removal leaves the line shorter than 255: "~e~e" and 252 characters
        // of ~p are 256 before the "~e" step.
        {"C:" + path_252, hit_style::custom, "~e~e~p", false, "~e" + path_252.substr(0, 251), false},
        {"C:" + path_252.substr(1), hit_style::custom, "~e~e~p", true, "~e" + path_252.substr(1), true},
    };
    for (const auto& c : cases) {
        report_settings.start_dir.assign("C:\\WORK"_v);
        report_settings.custom_template.assign(view_of(c.tmpl));
        // Calls line() and not custom(), because custom() would force the custom style on each
        // row.
        EXPECT_EQ(line(report_txt(), c.directory, c.style, c.second), c.expected)
            << int(c.style) << " " << c.directory.size() << " " << c.tmpl;
        EXPECT_EQ(whole_line, c.whole) << int(c.style) << " " << c.directory.size() << " " << c.tmpl;
    }

    // A text shorter than a line receives what it holds, and the line is cut.
    text<20> short_text;
    // The directory takes all 20 characters, so the name is lost entirely and the text equals the
    // directory alone.
    EXPECT_FALSE(format_hit_line(report_txt(), view_of(dir(20)),
                                 hit_line_form{hit_style::full_path, &report_settings.custom_template,
                                               &report_settings.start_dir},
                                 short_text));
    EXPECT_EQ(str(short_text), dir(20));
    EXPECT_FALSE(format_hit_line(report_txt(), view_of(dir(20)),
                                 hit_line_form{hit_style::listing_line, &report_settings.custom_template,
                                               &report_settings.start_dir},
                                 short_text));
    // The limit applies to the finished line: the full path would need 30 characters, but the date
    // needs 8. The text was left filled by the calls above, so the formatter must also start it
    // afresh.
    EXPECT_TRUE(format_hit_line(report_txt(), view_of(dir(20)),
                                hit_line_form{hit_style::date_only, &report_settings.custom_template,
                                              &report_settings.start_dir},
                                short_text));

    // The expansion itself keeps 255 characters and says when it lost any.
    text<255> wide;
    entry_parts parts;
    fill_entry_parts(report_txt(), parts);
    // 38 steps would give 494 characters. The 255 kept are 19 complete fields and the eight
    // leading blanks of the next.
    EXPECT_FALSE(expand_template(view_of(sizes + sizes), report_txt(), "C:\\"_v, parts, wide));
    EXPECT_EQ(str(wide), (expanded + expanded).substr(0, 255));
    EXPECT_TRUE(expand_template(view_of(sizes), report_txt(), "C:\\"_v, parts, wide));
}

}  // namespace
