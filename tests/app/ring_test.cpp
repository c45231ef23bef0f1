// The glyph ring's edge cases: placement, erasing at both ends, the template
// taking over, whole-ring release, copies, and running out of memory.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "library_start.h"
#include "machine.h"
#include "main_ring.h"
#include "main_undo.h"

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
    SET kept;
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

// Walks remember where the last one ended; inserts, erases, putting sets
// aside and rounds past the end must keep every glyph number landing on
// the glyph a plain list has there, and the iteration over the glyphs
// giving the list.
TEST(Ring, WalksAgreeWithAPlainListThroughEveryChange) {
    startlib();
    EXPECT_EQ(firstglyph(), nullptr);  // no ring
    ASSERT_EQ(addnode(tagged(0).data(), 0), 1);
    EXPECT_EQ(firstglyph(), nullptr);  // the template alone
    dropring();
    std::mt19937 rng(11);
    auto block = [](int tag) {
        std::vector<uint8_t> b = tagged(uint8_t(tag));
        b[9] = uint8_t(tag >> 8);
        return b;
    };
    auto tag = [](NODE* n) { return n->image[8] | n->image[9] << 8; };
    std::vector<int> model;  // tags by glyph number, the template first
    int next = 0;
    for (; next <= 40; next++) {
        ASSERT_EQ(addnode(block(next).data(), 0), 1);
        model.push_back(next);
    }
    int16_t at = 1;  // moves a little at a time, as the cursor and the pages do
    for (int step = 0; step < 4000; step++) {
        int size = int(model.size());
        switch (rng() % 6) {
        case 0: {  // insert at a glyph, or append (0 or the ring's length)
            int16_t num = int16_t(rng() % 2 ? at : rng() % (size + 1));
            ASSERT_EQ(addnode(block(next).data(), num), 1);
            model.insert(model.begin() + (num == 0 || num >= size ? size : num), next++);
            break;
        }
        case 1:  // erase a glyph; the template too, now and then
            if (size < 3) break;
            pnum = int16_t(rng() % 8 == 0 ? 0 : rng() % 2 ? at : 1 + rng() % (size - 1));
            erasenode();
            model.erase(model.begin() + pnum);
            break;
        case 2: {  // a set put aside, a second built and dropped, the first back
            SET kept;
            setaside(&kept);
            for (int i = 0; i < 3; i++) addnode(block(9999).data(), 0);
            walk(2);
            putback(&kept);
            break;
        }
        default: {  // walks near the last and anywhere, past the end too
            int16_t k =
                int16_t(rng() % 4 == 0 ? rng() % (2 * size) : std::max(0, int(at) + int(rng() % 41) - 20));
            at = int16_t(std::min(k, int16_t(size - 1)));
            NODE* n = walk(k);
            ASSERT_EQ(n, refer);
            ASSERT_EQ(tag(n), model[size_t(k % size)]) << "step " << step << ", walk " << k << " of " << size;
            std::vector<int> glyphs;  // the iteration: every glyph once, in order, no template
            for (NODE* p = firstglyph(); p != nullptr; p = nextglyph(p)) glyphs.push_back(tag(p));
            ASSERT_EQ(glyphs, std::vector<int>(model.begin() + 1, model.end())) << "step " << step;
        }
        }
        if (at >= int(model.size())) at = int16_t(model.size() - 1);
    }
    ASSERT_EQ(ring(), [&] {
        std::vector<int> low;
        for (int t : model) low.push_back(t & 0xFF);
        return low;
    }());
    dropring();
}

}  // namespace
