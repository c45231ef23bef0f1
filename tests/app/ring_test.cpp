// The glyph ring's edge cases: placement, erasing at both ends, the template
// taking over, whole-ring release, copies, and running out of memory.
#include <gtest/gtest.h>

#include <vector>

#include "library_start.h"
#include "machine.h"
#include "main.h"

namespace {

// The library up on a fresh machine, the editor's state empty.
void startlib(unsigned long heap = 8ul << 20) {
    pc::Config cfg;
    cfg.heap_bytes = heap;
    libstart::boot(cfg);
    head = refer = nullptr;
    fontx = fonty = 16;
    total = 0;
    pnum = 1;
    undo_reset();
}

// A 16 x 16 block whose first row byte tags it.
std::vector<uint8_t> tagged(uint8_t tag) {
    std::vector<uint8_t> b(blocksize(16, 16), 0);
    b[0] = 16;
    b[2] = 16;
    b[6] = 2;
    b[8] = tag;
    return b;
}

// The tags in ring order from head, checking both links of every node.
std::vector<int> ring() {
    std::vector<int> tags;
    if (head == nullptr) return tags;
    NODE* n = head;
    do {
        EXPECT_EQ(n->next->prev, n);
        EXPECT_EQ(n->prev->next, n);
        tags.push_back(n->image[8]);
        n = n->next;
    } while (n != head && tags.size() < 100000);
    return tags;
}

// Template 0 and glyphs 1..k tagged by their numbers.
void build(int k) {
    for (int i = 0; i <= k; i++) ASSERT_EQ(addnode(tagged(uint8_t(i)).data(), int16_t(i)), 1);
    total = int16_t(k);
}

TEST(Ring, MakeAllNodeOfOneGlyphIsTwoNodesLinkedBothWays) {
    startlib();
    total = 1;
    ASSERT_EQ(makeallnode(), 1);
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->next, head->prev);
    EXPECT_EQ(head->next->next, head);
    EXPECT_EQ(ring().size(), 2u);
    // Blank glyphs captured at x = 280 carry phase 0 and two bytes a row.
    const uint8_t header[8] = {16, 0, 16, 0, 0, 0, 2, 0};
    EXPECT_EQ(memcmp(head->next->image, header, 8), 0);
}

TEST(Ring, AddNodePlacement) {
    struct Case {
        int16_t num;
        std::vector<int> after;
    };
    const Case cases[] = {
        {1, {0, 9, 1, 2, 3}},  // becomes glyph 1, the others move up
        {2, {0, 1, 9, 2, 3}}, {3, {0, 1, 2, 9, 3}}, {0, {0, 1, 2, 3, 9}},  // appended
        {4, {0, 1, 2, 3, 9}},  // the walk ends on head again: appended
    };
    for (const Case& c : cases) {
        startlib();
        build(3);
        ASSERT_EQ(addnode(tagged(9).data(), c.num), 1);
        EXPECT_EQ(ring(), c.after) << "num " << c.num;
    }
}

TEST(Ring, EraseNode) {
    struct Case {
        int k;  // glyphs before
        int16_t pnum;
        std::vector<int> after;
    };
    const Case cases[] = {
        {3, 3, {0, 1, 2}},  // the last glyph
        {3, 1, {0, 2, 3}}, {3, 2, {0, 1, 3}},
        {3, 0, {1, 2, 3}},  // the template goes, glyph 1 takes its place
        {0, 0, {}},         // a ring of one node leaves no ring
        {3, 4, {1, 2, 3}},  // total + 1 reaches the template too
    };
    for (const Case& c : cases) {
        startlib();
        build(c.k);
        pnum = c.pnum;
        erasenode();
        EXPECT_EQ(ring(), c.after) << c.k << " glyphs, pnum " << c.pnum;
        EXPECT_EQ(pnum, c.pnum);
        EXPECT_EQ(total, c.k);
    }
    startlib();
    erasenode();  // no ring: nothing happens
    EXPECT_EQ(head, nullptr);
}

TEST(Ring, EraseAllNodeReleasesEveryNodeAndBlock) {
    startlib();
    unsigned long before = farcoreleft();
    build(5);
    EXPECT_LT(farcoreleft(), before);
    eraseallnode();
    EXPECT_EQ(head, nullptr);
    EXPECT_EQ(total, -1);
    EXPECT_EQ(pnum, 0);
    EXPECT_EQ(farcoreleft(), before);
}

TEST(Ring, EachNodeOwnsACopy) {
    startlib();
    std::vector<uint8_t> b = tagged(7);
    addnode(b.data(), 0);
    addnode(b.data(), 0);
    b[8] = 99;
    EXPECT_EQ(ring(), (std::vector<int>{7, 7}));
    head->image[8] = 5;
    EXPECT_EQ(ring(), (std::vector<int>{5, 7}));
}

TEST(Ring, OutOfMemoryLeavesTheRingAsItWas) {
    startlib();
    build(3);
    // Eat the heap down to less than one node and block.
    std::vector<void*> hog;
    while (void* p = farmalloc(64)) hog.push_back(p);
    EXPECT_EQ(addnode(tagged(9).data(), 1), 0);
    EXPECT_EQ(ring(), (std::vector<int>{0, 1, 2, 3}));
    for (void* p : hog) farfree(p);

    // A set that cannot be built in full leaves no half ring and no lost memory.
    startlib(64 * 1024);
    unsigned long before = farcoreleft();
    fontx = fonty = 300;
    total = 100;
    EXPECT_EQ(makeallnode(), 0);
    EXPECT_EQ(head, nullptr);
    EXPECT_EQ(farcoreleft(), before);
}

TEST(Ring, SetAsideAndPutBack) {
    startlib();
    unsigned long empty = farcoreleft();
    build(2);
    KEPT kept;
    setaside(&kept);
    EXPECT_EQ(head, nullptr);
    fontx = fonty = 8;
    total = 4;
    ASSERT_EQ(makeallnode(), 1);
    putback(&kept);  // the failed-build path
    EXPECT_EQ(ring(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(fontx, 16);
    EXPECT_EQ(total, 2);

    setaside(&kept);
    fontx = fonty = 8;
    total = 4;
    ASSERT_EQ(makeallnode(), 1);
    discard(&kept);  // the new set stays, the old one goes to the undo history
    EXPECT_EQ(total, 4);
    EXPECT_EQ(ring().size(), 5u);
    eraseallnode();
    undo_forget();  // which gives it back
    EXPECT_EQ(farcoreleft(), empty);
}

}  // namespace
