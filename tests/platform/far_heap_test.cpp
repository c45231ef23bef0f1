// Far heap accounting against a plain model, exhaustion and reuse, the
// heap's own records, and memory that follows use rather than capacity.
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <vector>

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

// The model knows each block's place, so besides the exact count it knows
// the largest hole: a request must fit exactly when that hole holds it.
TEST_F(FarHeap, RandomUseMatchesThePlainModel) {
    std::mt19937 rng(7);
    std::map<uint8_t*, unsigned long> blocks;  // block -> requested size
    unsigned long model_used = 0;
    auto cost = [](unsigned long n) { return (n + 15) / 16 * 16; };
    uint8_t* base = nullptr;  // the arena's start, known from the first block of an empty heap
    auto largest_hole = [&] {
        unsigned long best = 0, at = 0;
        for (const auto& [p, n] : blocks) {
            unsigned long off = (unsigned long)(p - base);
            best = std::max(best, off - at);
            at = off + cost(n);
        }
        return std::max(best, pc::heap_capacity() - at);
    };
    for (int step = 0; step < 6000; ++step) {
        // phases of mostly freeing, so that the heap fills up and gets holey
        bool freeing = (step / 500) % 2 == 1 ? rng() % 4 != 0 : rng() % 3 == 0;
        if (!blocks.empty() && freeing) {
            auto it = std::next(blocks.begin(), long(rng() % blocks.size()));
            for (unsigned long i = 0; i < it->second; ++i)
                ASSERT_EQ(it->first[i], uint8_t(uintptr_t(it->first) + i)) << "block overwritten";
            model_used -= cost(it->second);
            farfree(it->first);
            blocks.erase(it);
        } else {
            unsigned long n = rng() % 4 == 0 ? 1 + rng() % 8000 : 1 + rng() % 100;
            bool fits = base == nullptr || cost(n) <= largest_hole();
            auto* p = static_cast<uint8_t*>(farmalloc(n));
            ASSERT_EQ(p != nullptr, fits) << "step " << step << ": " << n << " bytes";
            if (!p) continue;
            if (base == nullptr) base = p;
            EXPECT_EQ(uintptr_t(p) % 16, 0u);
            ASSERT_GE(p, base);
            ASSERT_LE((unsigned long)(p - base) + cost(n), pc::heap_capacity());
            for (unsigned long i = 0; i < n; ++i) p[i] = uint8_t(uintptr_t(p) + i);
            blocks[p] = n;
            model_used += cost(n);
        }
        ASSERT_EQ(farcoreleft(), pc::heap_capacity() - model_used);
        ASSERT_TRUE(pc::heap_consistent()) << "step " << step;
    }
    for (auto& [p, n] : blocks) farfree(p);
    EXPECT_EQ(farcoreleft(), pc::heap_capacity());
    EXPECT_TRUE(pc::heap_consistent());
    EXPECT_EQ(farmalloc(pc::heap_capacity()), base);  // everything merged back into one
}

// Every size class boundary, taken among holes of every size near it: a
// hole just large enough is found, one unit too small is not taken.
TEST_F(FarHeap, HolesOfEverySizeServeRequestsThatFit) {
    for (unsigned long units :
         {1ul, 2ul, 15ul, 16ul, 17ul, 31ul, 32ul, 33ul, 100ul, 255ul, 256ul, 257ul, 1000ul}) {
        pc::reset(config());
        // [hole of units - 1][wall][hole of units][wall][the rest taken]
        void* small = farmalloc((units - 1) * 16 + (units == 1 ? 16 : 0));
        void* wall1 = farmalloc(16);
        void* exact = farmalloc(units * 16);
        void* wall2 = farmalloc(16);
        void* rest = farmalloc(farcoreleft());
        ASSERT_TRUE(small && wall1 && exact && wall2 && rest) << units;
        farfree(exact);
        if (units > 1) farfree(small);
        ASSERT_TRUE(pc::heap_consistent());
        EXPECT_EQ(farmalloc(units * 16), exact) << units << " units";
        EXPECT_EQ(farmalloc(units * 16), nullptr) << units << " units: only a smaller hole is left";
        EXPECT_TRUE(pc::heap_consistent());
    }
}

// The pattern that made first fit slow: many small holes below, a large
// request after them. It comes from above the holes, and the holes are
// still there for small requests.
TEST_F(FarHeap, ManySmallHolesLeaveLargeRequestsAlone) {
    std::vector<void*> p;
    for (int i = 0; i < 1000; i++) p.push_back(farmalloc(24));
    for (int i = 0; i < 1000; i += 2) farfree(p[size_t(i)]);
    auto* big = static_cast<uint8_t*>(farmalloc(11708));
    ASSERT_NE(big, nullptr);
    EXPECT_GT(big, static_cast<uint8_t*>(p.back()));
    EXPECT_LT(static_cast<uint8_t*>(farmalloc(24)), static_cast<uint8_t*>(p.back())) << "a hole serves it";
    EXPECT_TRUE(pc::heap_consistent());
}

TEST_F(FarHeap, ResetEmptiesTheHeap) {
    ASSERT_NE(farmalloc(1000), nullptr);
    pc::reset(config());
    EXPECT_EQ(farcoreleft(), pc::heap_capacity());
    pc::Config big;
    pc::reset(big);
    EXPECT_EQ(farcoreleft(), 8ul * 1024 * 1024);
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAsan = true;  // poisoning the arena writes its shadow, an eighth of it
#else
constexpr bool kAsan = false;
#endif

// Resident memory in KiB, as the host counts it.
long resident_kib() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * 4;
}

// A heap of 1 GiB costs the host only what it hands out, and a reset
// leaves every byte that was handed out zero again.
TEST_F(FarHeap, MemoryFollowsUseNotCapacity) {
    pc::Config big;
    big.heap_bytes = 1ul << 30;
    long before = resident_kib();
    pc::reset(big);
    EXPECT_EQ(farcoreleft(), 1ul << 30);
    auto* p = static_cast<uint8_t*>(farmalloc(1 << 20));
    ASSERT_NE(p, nullptr);
    std::memset(p, 0xA5, 1 << 20);
    if (!kAsan) {
        EXPECT_LT(resident_kib() - before, 32 * 1024);
    }
    pc::reset(big);
    auto* q = static_cast<uint8_t*>(farmalloc(1 << 20));
    ASSERT_EQ(q, p);
    for (int i = 0; i < 1 << 20; i += 4093) ASSERT_EQ(q[i], 0) << i;
    if (!kAsan) {
        EXPECT_LT(resident_kib() - before, 32 * 1024);
    }
    // A large set and then its end: what it took goes back but for a slack.
    std::vector<uint8_t*> set;
    for (int i = 0; i < 300; i++) {
        set.push_back(static_cast<uint8_t*>(farmalloc(1 << 20)));
        ASSERT_NE(set.back(), nullptr);
        std::memset(set.back(), 0x5A, 1 << 20);
    }
    if (!kAsan) {
        EXPECT_GT(resident_kib() - before, 256 * 1024);
    }
    for (uint8_t* b : set) farfree(b);
    if (!kAsan) {
        EXPECT_LT(resident_kib() - before, 128 * 1024);
    }
    auto* again = static_cast<uint8_t*>(farmalloc(200 << 20));
    ASSERT_NE(again, nullptr);
    for (long i = 0; i < 200l << 20; i += 1 << 20) ASSERT_TRUE(again[i] == 0 || again[i] == 0x5A) << i;
    EXPECT_TRUE(pc::heap_consistent());
    pc::reset(config());
}

TEST_F(FarHeap, FreeingAForeignPointerStops) {
    int x;
    EXPECT_DEATH(farfree(&x), "not a block of the far heap");
    auto* p = static_cast<uint8_t*>(farmalloc(32));
    EXPECT_DEATH(farfree(p + 16), "not a block");
    EXPECT_DEATH(farfree(p + 1), "not a block");
    farfree(p);
    EXPECT_DEATH(farfree(p), "not a block");  // twice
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
