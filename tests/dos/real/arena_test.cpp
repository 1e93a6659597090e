// The first-fit heap of the real-mode layer, on a plain byte array.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "dos/real/arena.h"

namespace {

struct RealArena : ::testing::Test {
    alignas(2) uint8_t bytes[64];
    heap_arena arena;
    void SetUp() override { arena_start(arena, bytes, sizeof bytes); }
    uint8_t* get(uint16_t n) { return static_cast<uint8_t*>(arena_allocate(arena, n)); }
};

TEST_F(RealArena, BlocksAreDisjointAlignedAndKeepTheirBytes)
{
    const uint16_t sizes[] = {1, 0, 7, 12, 3};
    std::vector<uint8_t*> blocks;
    for (uint16_t n : sizes) {
        uint8_t* p = get(n);
        ASSERT_NE(p, nullptr) << n;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 2, 0u) << n;
        std::memset(p, 0xA0 + static_cast<int>(blocks.size()), n);
        blocks.push_back(p);
    }
    for (size_t i = 0; i < blocks.size(); ++i)
        for (uint16_t k = 0; k < sizes[i]; ++k) EXPECT_EQ(blocks[i][k], 0xA0 + i) << i << " " << k;
}

TEST_F(RealArena, FullArenaRefusesThenReleasedRoomIsWholeAgain)
{
    // 64 bytes: one block of 62 fills it.
    uint8_t* all = get(62);
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(get(1), nullptr);
    arena_release(arena, all);
    EXPECT_EQ(get(63), nullptr);
    EXPECT_NE(get(62), nullptr);
}

// Three blocks fill the arena; two neighbours are released in the order
// given; the merged room must then hold one block as large as both.
struct merge_case {
    int first, second;  // indexes of the blocks released
};

TEST_F(RealArena, ReleasedNeighboursMergeInEitherOrder)
{
    const merge_case cases[] = {{0, 1}, {1, 0}, {1, 2}, {2, 1}};
    for (const merge_case& c : cases) {
        arena_start(arena, bytes, sizeof bytes);
        uint8_t* b[3] = {get(18), get(18), get(20)};  // 20 + 20 + 24: the tail too small to split off joins the last
        ASSERT_TRUE(b[0] && b[1] && b[2]);
        EXPECT_EQ(get(1), nullptr);
        arena_release(arena, b[c.first]);
        arena_release(arena, b[c.second]);
        uint8_t* merged = get(38);
        EXPECT_NE(merged, nullptr) << c.first << "," << c.second;
        const int low = c.first < c.second ? c.first : c.second;
        EXPECT_EQ(merged, b[low]) << c.first << "," << c.second;
    }
}

TEST_F(RealArena, ForeignOrRepeatedReleasesChangeNothing)
{
    uint8_t* a = get(10);
    uint8_t* b = get(10);
    ASSERT_TRUE(a && b);
    std::memset(b, 0x5C, 10);
    uint8_t outside[4];
    void* const foreign[] = {nullptr, outside, a + 1, a + 2, bytes + sizeof bytes};
    for (void* p : foreign) arena_release(arena, p);
    arena_release(arena, a);
    arena_release(arena, a);  // twice
    // a's room is free once: one allocation takes it, the next goes elsewhere.
    uint8_t* again = get(10);
    EXPECT_EQ(again, a);
    uint8_t* other = get(10);
    EXPECT_NE(other, a);
    EXPECT_NE(other, b);
    for (int k = 0; k < 10; ++k) EXPECT_EQ(b[k], 0x5C);
}

}  // namespace
