// The environment-block editor on any block of bytes: find, read, set and
// remove, checked against a plain model of the block as a list of entries.
//
// The block's bytes are the last env_size bytes of a heap block of exactly
// env_size bytes, and the image is registered with some room more than
// env_size, so the platform passes a byte beyond the block through to the
// heap and the address checker reports it: nothing at or beyond env_size is
// ever read or written. The room test is exact: a set succeeds exactly when
// the terminating empty entry still lies inside the block afterwards, and a
// refused set leaves the block as it was.
//
// Input: up to three operations (kind, name, value, offset), then the block.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "report/report.h"

using fuzz::require;

namespace {

constexpr uint16_t largest_block = 4096;
// Bytes beyond the block that the platform is told it may reach.
constexpr uint16_t overrun_room = 64;

// One heap block per size, registered once: the registrations are never
// given back, so they must not grow with the number of inputs.
struct sized_block {
    uint8_t* bytes;
    uint16_t segment;
};
sized_block blocks[largest_block + 1];

parent_environment block_of_size(uint16_t size)
{
    sized_block& b = blocks[size];
    if (!b.bytes) {
        b.bytes = static_cast<uint8_t*>(std::malloc(size));
        b.segment = host_env_attach_image(b.bytes, static_cast<uint16_t>(size + overrun_room)).env_segment;
    }
    return parent_environment{b.segment, size};
}

text_view view_of(const std::string& s) { return text_view(s.data(), static_cast<uint16_t>(s.size())); }

// The block as the editor should see it.
struct entry {
    uint32_t offset;
    std::string bytes;  // without its NUL
};
struct block_model {
    std::vector<entry> entries;  // a last entry without its NUL, when the block ends inside it
    bool terminated;             // the empty entry lies inside the block
    uint32_t used;               // its offset
};

block_model model_of(const uint8_t* bytes, uint32_t size)
{
    block_model m{{}, false, 0};
    uint32_t at = 0;
    while (at < size) {
        if (bytes[at] == 0) {
            m.terminated = true;
            m.used = at;
            return m;
        }
        uint32_t end = at;
        while (end < size && bytes[end] != 0) ++end;
        m.entries.push_back(entry{at, std::string(reinterpret_cast<const char*>(bytes + at), end - at)});
        at = end + 1;
    }
    return m;
}

// The name as searched and written, or false for a name the editor refuses.
bool prepared_name(const std::string& name, std::string& prepared)
{
    if (name.empty() || name.size() > 127 || name.find('\0') != std::string::npos) return false;
    prepared = name;
    for (char& c : prepared)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    if (prepared.back() != '=') {
        if (prepared.size() == 127) return false;
        prepared += '=';
    }
    return true;
}

// The first entry that begins with the prepared name, or -1.
int find_in(const block_model& m, const std::string& prepared)
{
    for (size_t k = 0; k < m.entries.size(); ++k)
        if (m.entries[k].bytes.compare(0, prepared.size(), prepared) == 0) return static_cast<int>(k);
    return -1;
}

std::string value_at(const uint8_t* bytes, uint32_t size, uint32_t offset)
{
    std::string v;
    for (uint32_t at = offset; at < size && bytes[at] != 0 && v.size() < 255; ++at) v += static_cast<char>(bytes[at]);
    return v;
}

void check_reads(const parent_environment& env, const uint8_t* bytes, const std::string& name, uint16_t offset)
{
    const uint32_t size = env.env_segment ? env.env_size : 0;
    const bool located = size != 0;
    const block_model m = model_of(bytes, size);
    std::string prepared;
    const bool valid = prepared_name(name, prepared);

    require(env_used_length(env) == (located && m.terminated ? static_cast<int32_t>(m.used) : -1),
            "env_used_length differs from the block");
    const int k = located && valid ? find_in(m, prepared) : -1;
    require(find_env_entry(env, view_of(name)) == (k < 0 ? -1 : static_cast<int32_t>(m.entries[k].offset)),
            "find_env_entry differs from the block");

    uint32_t end = offset;
    while (end < size && bytes[end] != 0) ++end;
    require(skip_env_entry(env, offset) == (located ? static_cast<int32_t>(end) : env.env_size),
            "skip_env_entry differs from the block");

    text<255> got;
    copy_env_value(env, offset, got);
    require(same_text(got, view_of(located ? value_at(bytes, size, offset) : std::string())),
            "copy_env_value differs from the block");

    get_parent_variable(env, view_of(name), got);
    const std::string expected =
        located && m.terminated && k >= 0 ? value_at(bytes, size, m.entries[k].offset + prepared.size()) : "";
    require(same_text(got, view_of(expected)), "get_parent_variable differs from the block");
}

void check_set(const parent_environment& env, uint8_t* bytes, const std::string& name, std::string value)
{
    const uint32_t size = env.env_segment ? env.env_size : 0;
    const std::vector<uint8_t> before(bytes, bytes + env.env_size);
    const block_model m = model_of(bytes, size);
    std::string prepared;
    const bool valid = prepared_name(name, prepared);
    value = value.substr(0, value.find('\0'));

    // The block the set should leave, and whether it fits.
    bool expect_success = size != 0 && m.terminated && valid;
    std::vector<std::string> after;
    if (expect_success) {
        const int k = find_in(m, prepared);
        for (size_t i = 0; i < m.entries.size(); ++i)
            if (static_cast<int>(i) != k) after.push_back(m.entries[i].bytes);
        if (!value.empty()) after.push_back(prepared + value);
        uint32_t used = 0;
        for (const std::string& e : after) used += static_cast<uint32_t>(e.size()) + 1;
        expect_success = used < size;
    }

    const bool succeeded = set_parent_variable(env, view_of(name), view_of(value));
    require(succeeded == expect_success, "set_parent_variable's answer differs from the room in the block");
    if (!succeeded) {
        require(before.empty() || std::memcmp(before.data(), bytes, before.size()) == 0,
                "a refused set changed the block");
        return;
    }
    std::vector<uint8_t> expected;
    for (const std::string& e : after) {
        expected.insert(expected.end(), e.begin(), e.end());
        expected.push_back(0);
    }
    expected.resize(size, 0);
    require(size == 0 || std::memcmp(expected.data(), bytes, size) == 0,
            "a set left a block other than the one expected");
    require(env_used_length(env) >= 0, "after a set the terminating entry is not inside the block");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::start_input();
    FuzzedDataProvider in(data, size);
    struct operation {
        uint8_t kind;
        std::string name;
        std::string value;
        uint16_t offset;
    };
    std::vector<operation> operations(in.ConsumeIntegralInRange<size_t>(1, 3));
    for (operation& op : operations) {
        op.kind = in.ConsumeIntegral<uint8_t>();
        op.name = in.ConsumeRandomLengthString(140);
        op.value = in.ConsumeRandomLengthString(300);
        op.offset = in.ConsumeIntegral<uint16_t>();
    }
    const bool located = in.ConsumeIntegralInRange<uint8_t>(0, 15) != 0;
    const std::string image = in.ConsumeRemainingBytesAsString();

    parent_environment env = block_of_size(static_cast<uint16_t>(image.size() < largest_block ? image.size() : largest_block));
    if (env.env_size != 0) std::memcpy(blocks[env.env_size].bytes, image.data(), env.env_size);
    if (!located) env.env_segment = 0;
    uint8_t* bytes = blocks[env.env_size].bytes;

    for (const operation& op : operations) {
        if (op.kind & 1)
            check_set(env, bytes, op.name, op.value);
        else
            check_reads(env, bytes, op.name, static_cast<uint16_t>(op.kind & 2 ? op.offset % (env.env_size + 2) : op.offset));
    }
    return 0;
}
