// TEMPORARY: weak stand-ins for procedures that are being written, so that
// both programs and the unit tests link while the pieces land. Every real
// definition overrides these. This file is removed once all pieces exist.
#include "diag/diag.h"
#include "driver/driver.h"
#include "report/report.h"
#include "search/search.h"
#include "support/channel.h"
#include "support/console.h"
#include "support/strings.h"
#include "switches/switches.h"

// Gives each program a link target with a neutral result: most queries answer no, zero or empty,
// actions do nothing, and text producers clear or fill their output so that a caller does not read
// old content. Low-level calls report an empty system, with no files to find and no memory to hand
// out, which sends callers down their ordinary "nothing there" paths. The procedures that end a
// run lead to dos_terminate, which does not return. The weak attribute lets a strong definition of
// the same symbol win at link time without a duplicate-symbol error, so a signature here must
// match the real one exactly.
#define WEAK __attribute__((weak))

WEAK search_option_values search_options;
WEAK hit_counter_set hit_counters;
// Without an initialiser these namespace-scope objects start zeroed, so the flags read false and
// walk_depth reads 0.
WEAK bool output_redirected;
WEAK bool input_redirected;
WEAK bool skip_requested;
WEAK uint8_t walk_depth;
WEAK bool next_reached;
// A zeroed entry is not given and has a null text, so there is nothing to release. Its number is
// 0, not number_missing, which only reset_switches puts there.
WEAK switch_entry switch_table[switch_entry_count];
WEAK text<127> command_tail;

WEAK void long_to_text(int32_t, text_ref out) { out.clear(); }
WEAK void upcase_ascii_in_place(text_ref) {}
// The text is copied with its case unchanged, so load_switches would look up a variable under the
// spelling it was passed.
WEAK void upcase_ascii(text_view in, text_ref out) { out.assign(in); }
WEAK unsigned char upcase_cp437(unsigned char c) { return c; }
// The blanks stay in the view, which the tokenizer tolerates: a blank met while its token is empty
// stores nothing.
WEAK text_view trim_blanks(text_view t) { return t; }
WEAK uint8_t last_position_of(char, text_view) { return 0; }
WEAK char_set char_set_of(char) { return char_set{}; }
WEAK uint8_t word_count(text_view, char_set) { return 0; }
WEAK text_view extract_word(uint8_t, text_view, char_set) { return text_view(); }
// The false marks a failed conversion, so parse_switch_group leaves the number at number_missing:
// "/n5" then counts as n given without a number.
WEAK long_result text_to_long(text_view) { return {false, 1}; }
WEAK word_result text_to_word(text_view) { return {false, 1}; }
WEAK void substitute_pattern(text_view, text_view, text_ref) {}

WEAK void switch_parser_start() {}
WEAK void load_switches(text_view, text_view) {}
WEAK void parse_switches(text_view, bool) {}
WEAK void release_switch_texts() {}
WEAK bool switch_given(char, bool) { return false; }
// Agrees with switch_given above: number_absent means the switch was not given, whereas
// number_missing would mean given without a number.
WEAK int32_t switch_number(char, bool) { return number_absent; }
WEAK text_view switch_text(char, bool, bool) { return text_view(); }
WEAK uint8_t parameter_count() { return 0; }
WEAK text_view parameter_text(uint8_t, bool) { return text_view(); }
WEAK char first_unexpected_switch() { return 0; }
WEAK bool usage_requested() { return false; }
WEAK void decode_control_chars(text_ref) {}

WEAK void open_log_file() {}
WEAK void close_log_on_exit() {}
WEAK void install_close_log_on_exit() {}
WEAK void halt_with_code(uint8_t code) { dos_terminate(code); }
WEAK void halt_with_message(uint8_t code, text_view) { dos_terminate(code); }
// The message is dropped; only exit code 1 is passed on.
WEAK void fail_with_message(text_view) { dos_terminate(1); }
WEAK void report_io_error(text_view, text_view, uint8_t) {}
WEAK bool log_actions() { return false; }
WEAK bool log_parameters() { return false; }
WEAK bool log_statistics() { return false; }

WEAK void recurs_dir_search(text_view) {}
WEAK void check_keyboard() {}
WEAK bool entry_is_hit(const dir_entry&, text_view) { return false; }
WEAK bool entry_passes_filters(const dir_entry&, text_view, text_view) { return false; }
WEAK bool filespec_matches(text_view, text_view) { return false; }
WEAK bool name_matches_pattern(text_view, text_view) { return false; }
WEAK void parse_attribute_filter(text_view) {}
WEAK bool parse_filter_date(text_view, date_time&) { return false; }
// The longest month length is returned for any month, February included.
WEAK uint8_t days_in_month(uint16_t, uint16_t) { return 31; }
WEAK bool date_time_before(const date_time&, const date_time&) { return false; }
WEAK bool date_time_same(const date_time&, const date_time&) { return false; }
// The three filters pass by default, unlike the matchers above, so in a combined test the other
// conditions decide.
WEAK bool attributes_pass(const dir_entry&) { return true; }
WEAK bool date_passes(const dir_entry&) { return true; }
WEAK bool size_passes(const dir_entry&) { return true; }
WEAK bool filescan_contents(text_view, text_view) { return false; }

WEAK uint8_t dot_position(text_view) { return 1; }
WEAK void fill_entry_parts(const dir_entry&, entry_parts&) {}
WEAK void date_text(uint32_t, text_ref out) { out.clear(); }
WEAK void time_text(uint32_t, text_ref out) { out.clear(); }
WEAK void attribute_text(uint8_t, text_ref out) { out.clear(); }
WEAK void dir_name_columns(text_view, text_ref out) { out.clear(); }
WEAK void dir_date_time_text(const date_time&, text_ref out) { out.clear(); }
WEAK void dir_listing_line(const dir_entry&, text_ref out) { out.clear(); }
// The bare entry name stands for the whole line, so a hit still yields readable text.
WEAK void format_hit_line(const dir_entry& e, text_view, uint8_t, text_ref out, bool) { out.assign(e.name); }
WEAK void expand_template(text_view, const dir_entry&, text_view, const entry_parts&, text_ref out) { out.clear(); }
WEAK void process_hit(text_view, const dir_entry&) {}
WEAK void process_hit_second_level(text_view, const dir_entry&) {}
WEAK void run_command(text_view) {}
WEAK void locate_parent_environment() {}
WEAK void get_parent_variable(const parent_environment&, text_view, text_ref out) { out.clear(); }
WEAK bool set_parent_variable(const parent_environment&, text_view, text_view) { return false; }
// The signed 32-bit result keeps -1 apart from the 16-bit offsets 0 to 65535.
WEAK int32_t find_env_entry(const parent_environment&, text_view) { return -1; }
WEAK int32_t env_used_length(const parent_environment&) { return 0; }
WEAK int32_t skip_env_entry(const parent_environment&, uint16_t o) { return o; }
WEAK void copy_env_value(const parent_environment&, uint16_t, text_ref out) { out.clear(); }

WEAK void koz_main() { dos_terminate(0); }
WEAK bool is_console_handle(uint16_t) { return true; }
WEAK void reopen_standard_streams() {}
WEAK void print_banner(channel&, text_view) {}
WEAK void hit_percentage(int32_t, int32_t, text_ref out) { out.clear(); }
WEAK void write_totals_block(totals_kind, const counter_pair&) {}
WEAK void build_settings() {}
WEAK void expand_path(text_view path, text<255>& full) { full.assign(path); }
WEAK void write_parameter_log() {}
WEAK void show_usage() { dos_terminate(0); }
WEAK void show_detailed_help() { dos_terminate(0); }
WEAK void run_self_test() { dos_terminate(0); }

// Platform stand-ins.
WEAK uint8_t dos_find_first(text_view, text_view, uint8_t, search_record&) { return dos_error_no_more_files; }
WEAK uint8_t dos_find_next(search_record&) { return dos_error_no_more_files; }
WEAK uint8_t dos_current_drive() { return 2; }
WEAK uint8_t dos_current_directory(uint8_t, text<255>& d) { d.clear(); return 0; }
// The value is 0x83: in the DOS device information word, bit 7 marks a character device and bits 0
// and 1 console input and output. This agrees with is_console_handle.
WEAK uint16_t dos_device_info(uint16_t) { return 0x80 | 0x03; }
WEAK uint8_t dos_open_read(text_view, uint16_t&) { return dos_error_file_not_found; }
// A zero count without an error is how DOS signals end of file, so a read loop stops normally.
WEAK uint8_t dos_read(uint16_t, void*, uint16_t, uint16_t& got) { got = 0; return 0; }
WEAK uint8_t dos_create(text_view, uint16_t&) { return dos_error_path_not_found; }
WEAK uint8_t dos_write(uint16_t, const void*, uint16_t) { return 0; }
WEAK uint8_t dos_close(uint16_t) { return 0; }
WEAK uint8_t dos_open_program_file(uint16_t&) { return dos_error_file_not_found; }
WEAK void dos_command_tail(text<127>& t) { t.clear(); }
// The output text is left untouched; load_switches clears its value itself on false and then takes
// the fallback.
WEAK bool dos_own_variable(text_view, text<255>&) { return false; }
WEAK void dos_locate_parent_environment(parent_environment& e) { e.env_segment = 0; e.env_size = 0; }
WEAK uint8_t dos_env_peek(const parent_environment&, uint16_t) { return 0; }
WEAK void dos_env_poke(const parent_environment&, uint16_t, uint8_t) {}
WEAK uint8_t dos_env_commit(const parent_environment&) { return 0; }
// w is set even though the call fails, so a caller does not read an uninitialised value.
WEAK uint8_t dos_execute(text_view, text_view, uint16_t& w) { w = 0; return dos_error_file_not_found; }
// With null, copy_to_heap returns null too: a parameter is not stored and a switch's text counts
// as absent.
WEAK void* dos_allocate(uint16_t) { return nullptr; }
WEAK void dos_release(void*) {}
WEAK void console_start() {}
WEAK void console_write(const char*, uint16_t) {}
// A caller that polls before reading does not get as far as read_key.
WEAK bool key_waiting() { return false; }
WEAK uint8_t read_key() { return 0; }
WEAK uint8_t cursor_row() { return 1; }
WEAK void move_cursor(uint8_t, uint8_t) {}
WEAK void clear_to_line_end() {}
WEAK uint8_t text_attribute() { return 7; }
WEAK void set_text_attribute(uint8_t) {}
// A const object at namespace scope has internal linkage by default; extern makes it visible to
// the linker, which a weak symbol needs.
WEAK extern const text_view dos_line_end = "\n"_v;
// The exit procedures must come first, since nothing after the trap runs. The trap also keeps
// control from returning to halt_with_code and the other callers; the cast merely marks code as
// used.
WEAK void dos_terminate(uint8_t code) { dos_run_exit_procedures(); __builtin_trap(); (void)code; }
