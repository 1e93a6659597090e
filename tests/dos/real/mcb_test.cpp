// Whether an environment block is taken as the calling process's, decided on
// the memory control block in front of it.
#include <gtest/gtest.h>

#include <cstdint>

#include "dos/real/mcb.h"

namespace {

struct mcb_case {
    const char* what;
    uint16_t segment;     // the environment segment at 2Ch of the parent's PSP
    uint8_t signature;
    uint16_t owner;
    uint16_t paragraphs;
    uint16_t size;        // expected; 0 = not located
};

constexpr uint16_t parent = 0x0A12;

TEST(RealEnvironmentBlock, OwnerDecidesSignatureOnlyEndsTheChain)
{
    const mcb_case cases[] = {
        {"a block in the chain, the parent's", 0x0B00, 'M', parent, 0x20, 0x200},
        {"the last block, the parent's (a shell at the top of memory)", 0x9F00, 'Z', parent, 0x40, 0x400},
        {"a foreign owner, in the chain", 0x0B00, 'M', 0x0C34, 0x20, 0},
        {"a foreign owner, last block", 0x9F00, 'Z', 0x0C34, 0x20, 0},
        {"a free block", 0x0B00, 'M', 0x0000, 0x20, 0},
        {"no control block at all", 0x0B00, 0x00, parent, 0x20, 0},
        {"lower-case signature", 0x0B00, 'm', parent, 0x20, 0},
        {"zero size", 0x0B00, 'Z', parent, 0, 0},
        {"no environment segment", 0x0000, 'M', parent, 0x20, 0},
        {"64 KiB and more is used up to the last whole paragraph", 0x1000, 'M', parent, 0x1000, 0xFFF0},
        {"largest size under 64 KiB", 0x1000, 'Z', parent, 0x0FFF, 0xFFF0},
    };
    for (const mcb_case& c : cases) {
        // The control block as DOS keeps it: signature, owner, size, then the
        // reserved bytes and the owner's name, which play no part.
        uint8_t control[16] = {c.signature,
                               static_cast<uint8_t>(c.owner), static_cast<uint8_t>(c.owner >> 8),
                               static_cast<uint8_t>(c.paragraphs), static_cast<uint8_t>(c.paragraphs >> 8),
                               0xEE, 0xEE, 0xEE, 'C', 'O', 'M', 'M', 'A', 'N', 'D', 0};
        EXPECT_EQ(parent_environment_size(parent, c.segment, control), c.size) << c.what;
    }
}

}  // namespace
