// A font's pixels in one allocation.
#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <new>

#include "internal.h"

namespace formats {

void huge_pages(void* p, size_t n) {
#ifdef MADV_HUGEPAGE
    // Only whole huge pages inside the block: the rest is the allocator's.
    const uintptr_t huge = uintptr_t(2) << 20;
    uintptr_t a = (uintptr_t(p) + huge - 1) & ~(huge - 1), b = (uintptr_t(p) + n) & ~(huge - 1);
    if (b > a) madvise(reinterpret_cast<void*>(a), b - a, MADV_HUGEPAGE);
#else
    (void)p, (void)n;
#endif
}

PixelStore::~PixelStore() { std::free(p_); }

void PixelStore::reserve(size_t count) {
    if (count <= room_) return;
    // A large block grows by remapping its pages, not by copying them.
    void* p = std::realloc(p_, std::max<size_t>(count * each_, 1));
    if (p == nullptr) throw std::bad_alloc();
    p_ = static_cast<uint8_t*>(p);
    huge_pages(p_ + room_ * each_, (count - room_) * each_);
    room_ = count;
}

uint8_t* PixelStore::add() {
    if (count_ == room_) reserve(std::max<size_t>(64, room_ * 2));
    uint8_t* g = glyph(count_++);
    memset(g, 0, each_);
    return g;
}

void PixelStore::widen(size_t each, size_t rows) {
    size_t from = each_ / rows, to = each / rows;
    if (room_) {
        void* p = std::realloc(p_, room_ * each);
        if (p == nullptr) throw std::bad_alloc();
        p_ = static_cast<uint8_t*>(p);
        huge_pages(p_ + count_ * each, (room_ - count_) * each);
    }
    // From the last row of the last glyph back, so that none is moved onto
    // one not yet moved.
    for (size_t k = count_; k-- > 0;)
        for (size_t r = rows; r-- > 0;) {
            uint8_t* row = p_ + k * each + r * to;
            memmove(row, p_ + k * each_ + r * from, from);
            memset(row + from, 0, to - from);
        }
    each_ = each;
}

void PixelStore::hand_out(GlyphSet* s, size_t from) {
    if (count_ < room_ && count_ > 0)
        if (void* q = std::realloc(p_, count_ * each_)) p_ = static_cast<uint8_t*>(q);
    uint8_t* p = p_;
    p_ = nullptr;
    std::shared_ptr<uint8_t> owner(p, [](uint8_t* q) { std::free(q); });
    for (size_t k = 0; k < count_; k++) s->glyphs[from + k].bits = Bits(owner, owner.get() + k * each_, each_);
    count_ = room_ = 0;
}

uint8_t* blank_glyphs(GlyphSet* s, size_t count) {
    size_t from = s->glyphs.size();
    if (count <= from) return nullptr;
    PixelStore store(s->glyph_bytes());
    store.reserve(count - from);
    for (size_t k = from; k < count; k++) store.add();
    s->glyphs.resize(count);
    store.hand_out(s, from);
    return s->glyphs[from].bits.data();
}

}  // namespace formats
