// The far heap: a bounded arena of host memory handed out in 16-byte units
// (paragraphs) by two-level segregated fit: free blocks sit in lists by
// size class, found through two levels of bitmaps, so taking or giving
// back a block costs the same however many holes the heap has.
//
// Accounting: a block takes its size rounded up to 16 bytes and nothing
// else. The capacity is rounded down to 16 as well, so farcoreleft() is
// always a multiple of 16, and a request of farcoreleft() bytes or less
// fits an unfragmented heap. Live blocks are known by two bits a unit
// outside the arena (first unit, last unit); a free block keeps its size and
// list links in its own first unit and its size again in its last, where no
// one else looks.
//
// The arena and the bits are anonymous mappings: the host gives a page
// only once it is written, so memory follows what the heap holds, not its
// capacity; when the top of what is in use falls far, the pages above it go
// back. The units above `top` have never been handed out since the last
// reset (or came back to it) and are in no list.
#include <sys/mman.h>

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "devices.h"

#if defined(__SANITIZE_ADDRESS__)
#define GLYPHED_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GLYPHED_ASAN 1
#endif
#endif
#ifdef GLYPHED_ASAN
#include <sanitizer/asan_interface.h>
#define POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define POISON(p, n) ((void)(p), (void)(n))
#define UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace {

constexpr unsigned long PARA = 16;
constexpr uint32_t NIL = 0xFFFFFFFFu;

// Size classes: below 16 units one class per size; above, the power of two
// (first level) split into 16 equal steps (second level).
constexpr unsigned SL_BITS = 4, SL = 1u << SL_BITS, FL = 32;

uint8_t* arena;
uint64_t* starts;                   // bit u: a live block begins at unit u
uint64_t* ends;                     // bit u: a live block ends at unit u
unsigned long mapped, bits_mapped;  // bytes of each mapping
unsigned long capacity, used;
uint32_t units, top, peak;  // peak: the highest top since the reset
uint32_t fl_map, sl_map[FL], lists[FL][SL];

// A free block's own unit words: [0] size, [1] next, [2] prev of its
// list; the last unit's word [3] repeats the size. The free space is
// poisoned under the sanitizer, which these reads and writes pass by.
[[gnu::no_sanitize_address]] uint32_t word(uint32_t unit, unsigned i) {
    return reinterpret_cast<const uint32_t*>(arena + uint64_t(unit) * PARA)[i];
}
[[gnu::no_sanitize_address]] void setword(uint32_t unit, unsigned i, uint32_t value) {
    reinterpret_cast<uint32_t*>(arena + uint64_t(unit) * PARA)[i] = value;
}

bool bit(const uint64_t* map, uint32_t u) { return map[u >> 6] >> (u & 63) & 1; }
void setbit(uint64_t* map, uint32_t u) { map[u >> 6] |= uint64_t(1) << (u & 63); }
void clearbit(uint64_t* map, uint32_t u) { map[u >> 6] &= ~(uint64_t(1) << (u & 63)); }

// Bytes of a bit map over `n` units, with one spare word that ends every scan.
unsigned long bit_bytes(uint32_t n) { return (uint64_t(n) + 64) / 64 * 8; }

// The first unit from u on whose bit is set; the caller knows there is one.
uint32_t nextbit(const uint64_t* map, uint32_t u) {
    uint32_t w = u >> 6;
    uint64_t m = map[w] & (~uint64_t(0) << (u & 63));
    while (m == 0) m = map[++w];
    return (w << 6) + uint32_t(std::countr_zero(m));
}

struct Class {
    unsigned fl, sl;
};

Class classof(uint32_t size) {
    if (size < SL) return {0, size};
    unsigned msb = unsigned(std::bit_width(size)) - 1;
    return {msb - SL_BITS + 1, (size >> (msb - SL_BITS)) & (SL - 1)};
}

void insert(uint32_t off, uint32_t size) {
    Class c = classof(size);
    uint32_t first = lists[c.fl][c.sl];
    setword(off, 0, size);
    setword(off, 1, first);
    setword(off, 2, NIL);
    setword(off + size - 1, 3, size);
    if (first != NIL) setword(first, 2, off);
    lists[c.fl][c.sl] = off;
    fl_map |= 1u << c.fl;
    sl_map[c.fl] |= 1u << c.sl;
}

void unlink(uint32_t off) {
    Class c = classof(word(off, 0));
    uint32_t next = word(off, 1), prev = word(off, 2);
    if (next != NIL) setword(next, 2, prev);
    if (prev != NIL)
        setword(prev, 1, next);
    else
        lists[c.fl][c.sl] = next;
    if (lists[c.fl][c.sl] == NIL) {
        sl_map[c.fl] &= ~(1u << c.sl);
        if (sl_map[c.fl] == 0) fl_map &= ~(1u << c.fl);
    }
}

// A free block of `need` units or more, taken out of its list; NIL if none.
// Rounding the request up to the next class start makes any block of the
// class found fit; blocks of the request's own class that are smaller than
// that start are looked through only when nothing else is left.
uint32_t takefree(uint32_t need) {
    uint32_t r = need < SL ? need : need + (1u << (std::bit_width(need) - 1 - SL_BITS)) - 1;
    Class c = classof(r);
    uint32_t sl = c.fl < FL ? sl_map[c.fl] & (~0u << c.sl) : 0;
    unsigned fl = c.fl;
    if (sl == 0) {
        uint32_t fls = c.fl + 1 < FL ? fl_map & (~0u << (c.fl + 1)) : 0;
        if (fls != 0) {
            fl = unsigned(std::countr_zero(fls));
            sl = sl_map[fl];
        }
    }
    if (sl != 0) {
        uint32_t off = lists[fl][std::countr_zero(sl)];
        unlink(off);
        return off;
    }
    return NIL;
}

uint32_t takesmall(uint32_t need) {
    Class c = classof(need);
    for (uint32_t off = lists[c.fl][c.sl]; off != NIL; off = word(off, 1))
        if (word(off, 0) >= need) {
            unlink(off);
            return off;
        }
    return NIL;
}

void* map(unsigned long bytes) {
    void* p =
        mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) {
        std::fprintf(stderr, "far heap: cannot map %lu bytes\n", bytes);
        std::abort();
    }
    return p;
}

// Zeroes the first `bytes`. On Linux the pages go back to the host and read
// as zero when next touched; elsewhere (the browser's mapping keeps them)
// they are cleared.
void zero(void* p, unsigned long bytes, unsigned long whole) {
    unsigned long page = 4096, n = (bytes + page - 1) / page * page;
    if (n > whole) n = whole;
    if (n == 0) return;
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
    if (madvise(p, n, MADV_DONTNEED) == 0) return;
#endif
    std::memset(p, 0, n);
}

void trim() {
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
    // What the top gives back to the host once it has fallen this far below
    // the highest it reached: enough kept that a set dropped and built again
    // (Alt+N, Alt+L) finds its pages still there.
    constexpr uint32_t SLACK = (64ul << 20) / PARA;
    if (peak - top <= SLACK) return;
    uint64_t from = (uint64_t(top + SLACK) * PARA + 4095) / 4096 * 4096, to = uint64_t(peak) * PARA;
    if (to > from && madvise(arena + from, to - from, MADV_DONTNEED) == 0) peak = uint32_t(from / PARA);
#endif
}

}  // namespace

// A request of 0 bytes gets no block, as with the DOS compilers.
void* farmalloc(unsigned long nbytes) {
    if (nbytes == 0 || nbytes > capacity - used) return nullptr;
    uint32_t need = uint32_t((nbytes + PARA - 1) / PARA);
    uint32_t off = takefree(need), size = 0;
    if (off != NIL) {
        size = word(off, 0);
    } else if (units - top >= need) {
        off = top;
        size = need;
        top += need;
        if (top > peak) peak = top;
    } else if ((off = takesmall(need)) != NIL) {
        size = word(off, 0);
    } else {
        return nullptr;
    }
    if (size > need) insert(off + need, size - need);
    setbit(starts, off);
    setbit(ends, off + need - 1);
    used += need * PARA;
    UNPOISON(arena + uint64_t(off) * PARA, nbytes);  // the rounding slack stays poisoned
    return arena + uint64_t(off) * PARA;
}

// Freeing a pointer that is not a live block would corrupt the heap on the
// PC; here it stops the program with a message instead.
void farfree(void* block) {
    if (!block) return;
    uint8_t* p = static_cast<uint8_t*>(block);
    uint64_t at =
        arena && p >= arena && p < arena + uint64_t(top) * PARA ? uint64_t(p - arena) : ~uint64_t(0);
    if (at % PARA != 0 || !bit(starts, uint32_t(at / PARA))) {
        std::fprintf(stderr, "farfree: %p is not a block of the far heap\n", block);
        std::abort();
    }
    uint32_t off = uint32_t(at / PARA), last = nextbit(ends, off), size = last - off + 1;
    clearbit(starts, off);
    clearbit(ends, last);
    used -= size * PARA;
    POISON(p, size * PARA);
    // A unit just before that ends no live block belongs to a free block,
    // whose last unit has its size; likewise one just after that starts
    // no live block is a free block's first unit, unless it is the top.
    if (off > 0 && !bit(ends, off - 1)) {
        uint32_t before = off - word(off - 1, 3);
        unlink(before);
        size += off - before;
        off = before;
    }
    uint32_t after = off + size;
    if (after == top) {
        top = off;
        trim();
        return;
    }
    if (!bit(starts, after)) {
        size += word(after, 0);
        unlink(after);
    }
    insert(off, size);
}

unsigned long farcoreleft(void) { return capacity - used; }

namespace pc {

unsigned long heap_capacity() { return capacity; }

bool heap_consistent() {
    auto fail = [](const char* what, uint32_t u) {
        std::fprintf(stderr, "far heap: %s at unit %u\n", what, u);
        return false;
    };
    // Walk the arena block by block up to top: live blocks by their bits,
    // free ones by their sizes; count what each side holds.
    unsigned long live = 0, free_blocks = 0;
    bool free_before = false;
    for (uint32_t u = 0; u < top;) {
        if (bit(starts, u)) {
            uint32_t last = nextbit(ends, u);
            if (last >= top) return fail("live block past top", u);
            for (uint32_t v = u + 1; v <= last; v++)
                if (bit(starts, v)) return fail("live block inside another", v);
            live += last - u + 1;
            u = last + 1;
            free_before = false;
        } else {
            uint32_t size = word(u, 0);
            if (free_before) return fail("two free blocks side by side", u);
            if (size == 0 || u + size > top) return fail("free block of a bad size", u);
            if (word(u + size - 1, 3) != size) return fail("free block whose end disagrees", u);
            if (bit(ends, u + size - 1)) return fail("free block marked live", u);
            free_blocks++;
            u += size;
            free_before = true;
        }
    }
    if (free_before) return fail("free block next to top", top);
    if (live * PARA != used) return fail("live units do not add up to what is used", top);
    // Every list holds blocks of its class only, linked both ways, and
    // together exactly the free blocks walked above.
    unsigned long listed = 0;
    for (unsigned f = 0; f < FL; f++)
        for (unsigned s = 0; s < SL; s++) {
            uint32_t prev = NIL;
            for (uint32_t off = lists[f][s]; off != NIL; prev = off, off = word(off, 1)) {
                Class c = classof(word(off, 0));
                if (c.fl != f || c.sl != s) return fail("free block in the wrong list", off);
                if (word(off, 2) != prev) return fail("list link back is wrong", off);
                if (++listed > free_blocks) return fail("list holds more than the free blocks", off);
            }
            bool has = lists[f][s] != NIL;
            if (has != bool(sl_map[f] >> s & 1) || (sl_map[f] != 0) != bool(fl_map >> f & 1))
                return fail("class bitmap disagrees with its list", f * SL + s);
        }
    if (listed != free_blocks) return fail("a free block is in no list", top);
    return true;
}

namespace dev {

void heap_reset(unsigned long bytes) {
    unsigned long cap = bytes / PARA * PARA;
    unsigned long nbits = bit_bytes(uint32_t(cap / PARA));
    if (!arena || mapped != (cap ? cap : PARA)) {
        if (arena) {
            munmap(arena, mapped);
            munmap(starts, bits_mapped);
            munmap(ends, bits_mapped);
        }
        mapped = cap ? cap : PARA;
        bits_mapped = nbits;
        arena = static_cast<uint8_t*>(map(mapped));
        starts = static_cast<uint64_t*>(map(bits_mapped));
        ends = static_cast<uint64_t*>(map(bits_mapped));
        POISON(arena, mapped);
    } else {
        // Same contents on every run, whatever an earlier run left: only
        // what the heap ever handed out was written.
        unsigned long touched = uint64_t(peak) * PARA;
        zero(arena, touched, mapped);
        zero(starts, bit_bytes(peak), bits_mapped);
        zero(ends, bit_bytes(peak), bits_mapped);
        POISON(arena, touched);
    }
    capacity = cap;
    units = uint32_t(cap / PARA);
    used = 0;
    top = peak = 0;
    fl_map = 0;
    for (unsigned f = 0; f < FL; f++) {
        sl_map[f] = 0;
        for (unsigned s = 0; s < SL; s++) lists[f][s] = NIL;
    }
}

}  // namespace dev
}  // namespace pc
