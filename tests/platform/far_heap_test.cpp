// Far heap accounting against a plain model, exhaustion and reuse.
#include <map>
#include <random>

#include "machine_fixture.h"

namespace {

class FarHeap : public MachineTest {
  protected:
    pc::Config config() const override {
        pc::Config c;
        c.heap_bytes = 64 * 1024 + 5;  // not a paragraph multiple on purpose
        return c;
    }
};

TEST_F(FarHeap, CapacityAndExactFreeCount) {
    EXPECT_EQ(pc::heap_capacity(), 64u * 1024);
    EXPECT_EQ(farcoreleft(), 64u * 1024);
    void* a = farmalloc(1);
    void* b = farmalloc(17);
    void* c = farmalloc(32);
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(farcoreleft(), 64u * 1024 - 16 - 32 - 32);
    farfree(b);
    EXPECT_EQ(farcoreleft(), 64u * 1024 - 16 - 32);
    farfree(a);
    farfree(c);
    EXPECT_EQ(farcoreleft(), 64u * 1024);
    EXPECT_EQ(farmalloc(0), nullptr);
    farfree(nullptr);
}

TEST_F(FarHeap, ExhaustionGivesNullAndFreeingMakesRoom) {
    void* all = farmalloc(farcoreleft());
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(farcoreleft(), 0u);
    EXPECT_EQ(farmalloc(1), nullptr);
    farfree(all);
    EXPECT_EQ(farmalloc(64u * 1024 + 1), nullptr);
    EXPECT_NE(farmalloc(64u * 1024), nullptr);
}

TEST_F(FarHeap, FreedNeighboursMergeSoTheWholeFitsAgain) {
    void* p[4];
    for (auto& q : p) ASSERT_NE(q = farmalloc(16 * 1024), nullptr);
    farfree(p[1]);
    farfree(p[2]);
    EXPECT_EQ(farmalloc(32 * 1024 + 1), nullptr);  // the gap is exactly 32K
    void* mid = farmalloc(32 * 1024);
    EXPECT_EQ(mid, p[1]);
    farfree(mid);
    farfree(p[0]);
    farfree(p[3]);
    EXPECT_NE(farmalloc(64 * 1024), nullptr);
}

TEST_F(FarHeap, RandomUseMatchesTheAccountingModel) {
    std::mt19937 rng(7);
    std::map<uint8_t*, unsigned long> blocks;  // block -> requested size
    unsigned long model_used = 0;
    for (int step = 0; step < 4000; ++step) {
        if (!blocks.empty() && rng() % 3 == 0) {
            auto it = std::next(blocks.begin(), long(rng() % blocks.size()));
            for (unsigned long i = 0; i < it->second; ++i)
                ASSERT_EQ(it->first[i], uint8_t(uintptr_t(it->first) + i)) << "block overwritten";
            model_used -= (it->second + 15) / 16 * 16;
            farfree(it->first);
            blocks.erase(it);
        } else {
            unsigned long n = 1 + rng() % 3000;
            auto* p = static_cast<uint8_t*>(farmalloc(n));
            if (!p) continue;  // full or fragmented
            EXPECT_EQ(uintptr_t(p) % 16, 0u);
            for (unsigned long i = 0; i < n; ++i) p[i] = uint8_t(uintptr_t(p) + i);
            blocks[p] = n;
            model_used += (n + 15) / 16 * 16;
        }
        ASSERT_EQ(farcoreleft(), pc::heap_capacity() - model_used);
    }
}

TEST_F(FarHeap, ResetEmptiesTheHeap) {
    ASSERT_NE(farmalloc(1000), nullptr);
    pc::reset(config());
    EXPECT_EQ(farcoreleft(), pc::heap_capacity());
    pc::Config big;
    pc::reset(big);
    EXPECT_EQ(farcoreleft(), 8ul * 1024 * 1024);
}

TEST_F(FarHeap, FreeingAForeignPointerStops) {
    int x;
    EXPECT_DEATH(farfree(&x), "not a block of the far heap");
    auto* p = static_cast<uint8_t*>(farmalloc(32));
    EXPECT_DEATH(farfree(p + 16), "not a block");
}

#if defined(__SANITIZE_ADDRESS__)
// Under the sanitizer the arena's free space and each block's rounding
// slack are poisoned, so a read past a block or after farfree is caught.
TEST_F(FarHeap, OverrunAndUseAfterFreeAreCaughtUnderAsan) {
    volatile uint8_t* p = static_cast<uint8_t*>(farmalloc(20));
    p[19] = 1;
    EXPECT_DEATH(p[20] = 1, "use-after-poison");
    farfree(const_cast<uint8_t*>(p));
    EXPECT_DEATH((void)p[0], "use-after-poison");
}
#endif

}  // namespace
