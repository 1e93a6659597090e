// The self-test of the program file (the * switch).
//
// The program carries a seal: eight marking bytes followed by the CRC-32 of
// the whole program file and its complement, both scrambled. The build writes
// them after the link (tools/seal.py), computing the CRC with those eight
// bytes taken as zero; the test reads the file back and does the same. The
// texts of the result are kept scrambled too, so that patching the file's
// messages is not the easy way to hide a change.
#include "diag/diag.h"
#include "dos/dos.h"
#include "driver/driver.h"
#include "dos/channel.h"

namespace {

constexpr uint8_t seal_mark[8] = {0xC3, 0x7E, 0x4B, 0x1D, 0x9A, 0x52, 0xE8, 0x36};
constexpr uint8_t seal_key[8] = {0x5A, 0xA7, 0x3C, 0xD1, 0x69, 0x96, 0x0F, 0xF0};

struct integrity_seal {
    uint8_t mark[8];
    uint8_t values[8];  // CRC then its complement, little-endian, XOR seal_key
};

// A text stored with each byte XORed by a running key.
template <uint8_t N>
struct scrambled_text {
    char bytes[N];
    constexpr scrambled_text(const char (&s)[N]) : bytes{}
    {
        for (uint8_t i = 0; i < N; ++i) bytes[i] = static_cast<char>(s[i] ^ static_cast<char>(0x5B + i * 7));
    }
};

template <uint8_t N>
scrambled_text(const char (&)[N]) -> scrambled_text<N>;

// Writes a scrambled text of n bytes (its NUL included) as a line.
void write_unscrambled(channel& c, const char* bytes, uint8_t n)
{
    for (uint8_t i = 0; i + 1 < n; ++i) channel_write_char(c, static_cast<char>(bytes[i] ^ static_cast<char>(0x5B + i * 7)));
    channel_line_end(c);
}

constexpr scrambled_text text_intact("Self-test passed: program file intact.");
constexpr scrambled_text text_changed("Self-test failed: the program file was changed.");
constexpr scrambled_text text_unreadable("Self-test failed: cannot read the file.");

constexpr uint8_t exit_program_changed = 99;  // not a DOS error code, not 1 or 18

uint32_t crc32_byte(uint32_t crc, uint8_t byte)
{
    crc ^= byte;
    for (uint8_t k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    return crc;
}

}  // namespace

// Kept in the image whatever the linker collects; volatile so that its bytes
// are read from the file image, never folded into the code.
[[gnu::used]] volatile const integrity_seal program_seal = {
    {seal_mark[0], seal_mark[1], seal_mark[2], seal_mark[3], seal_mark[4], seal_mark[5], seal_mark[6], seal_mark[7]},
    {0, 0, 0, 0, 0, 0, 0, 0}};

void run_self_test()
{
    uint16_t handle = 0;
    uint8_t error = dos_open_program_file(handle);
    uint32_t crc = 0xFFFFFFFFu;
    uint8_t matched = 0;      // marking bytes matched so far
    uint8_t seal_left = 0;    // seal bytes still to be taken as zero
    uint8_t stored[8] = {};
    bool sealed = false;
    char buffer[256];
    while (error == dos_ok) {
        uint16_t got = 0;
        error = dos_read(handle, buffer, sizeof buffer, got);
        if (error != dos_ok || got == 0) break;
        for (uint16_t i = 0; i < got; ++i) {
            uint8_t b = static_cast<uint8_t>(buffer[i]);
            if (seal_left > 0) {
                stored[8 - seal_left] = b;
                if (--seal_left == 0) sealed = true;
                b = 0;
            } else if (!sealed) {
                // The marking bytes are all different, so a mismatch can only
                // restart the match at this byte.
                matched = b == static_cast<uint8_t>(program_seal.mark[matched]) ? matched + 1
                          : b == static_cast<uint8_t>(program_seal.mark[0])     ? 1
                                                                                : 0;
                if (matched == 8) seal_left = 8;
            }
            crc = crc32_byte(crc, b);
        }
    }
    if (error == dos_ok || handle != 0) (void)dos_close(handle);  // read only: nothing to lose
    if (error != dos_ok) {
        write_unscrambled(screen_output, text_unreadable.bytes, sizeof text_unreadable.bytes);
        halt_with_code(error);
    }
    crc = ~crc;
    bool intact = sealed;
    for (uint8_t i = 0; i < 4 && intact; ++i) {
        const uint8_t c = static_cast<uint8_t>(crc >> (8 * i));
        intact = (stored[i] ^ seal_key[i]) == c && (stored[4 + i] ^ seal_key[4 + i]) == static_cast<uint8_t>(~c);
    }
    if (intact)
        write_unscrambled(screen_output, text_intact.bytes, sizeof text_intact.bytes);
    else
        write_unscrambled(screen_output, text_changed.bytes, sizeof text_changed.bytes);
    halt_with_code(intact ? 0 : exit_program_changed);
}
