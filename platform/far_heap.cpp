// The far heap: a bounded arena of host memory, first fit, neighbours
// merged on free.
//
// Accounting: a block takes its size rounded up to 16 bytes (a paragraph)
// and nothing else; the bookkeeping lives outside the arena. The capacity
// is rounded down to 16 as well, so farcoreleft() is always a multiple of
// 16 and a request of farcoreleft() bytes or less fits an unfragmented heap.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <new>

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

struct Arena {
    void operator()(uint8_t* p) const { ::operator delete[](p, std::align_val_t(PARA)); }
};
std::unique_ptr<uint8_t[], Arena> arena;
unsigned long capacity, arena_size, used;
std::map<unsigned long, unsigned long> free_list;  // offset -> bytes
std::map<unsigned long, unsigned long> live;       // offset -> bytes taken

unsigned long cost(unsigned long n) { return (n + PARA - 1) / PARA * PARA; }

}  // namespace

// A request of 0 bytes gets no block, as with the DOS compilers.
void* farmalloc(unsigned long nbytes) {
    if (nbytes == 0 || nbytes > capacity) return nullptr;
    unsigned long need = cost(nbytes);
    for (auto it = free_list.begin(); it != free_list.end(); ++it) {
        if (it->second < need) continue;
        unsigned long off = it->first, size = it->second;
        free_list.erase(it);
        if (size > need) free_list.emplace(off + need, size - need);
        live.emplace(off, need);
        used += need;
        UNPOISON(arena.get() + off, nbytes);  // the rounding slack stays poisoned
        return arena.get() + off;
    }
    return nullptr;
}

// Freeing a pointer that is not a live block would corrupt the heap on the
// PC; here it stops the program with a message instead.
void farfree(void* block) {
    if (!block) return;
    uint8_t* p = static_cast<uint8_t*>(block);
    auto it = arena && p >= arena.get() && p < arena.get() + arena_size
                  ? live.find(static_cast<unsigned long>(p - arena.get()))
                  : live.end();
    if (it == live.end()) {
        std::fprintf(stderr, "farfree: %p is not a block of the far heap\n", block);
        std::abort();
    }
    unsigned long off = it->first, size = it->second;
    live.erase(it);
    used -= size;
    POISON(arena.get() + off, size);
    auto next = free_list.lower_bound(off);
    if (next != free_list.end() && next->first == off + size) {
        size += next->second;
        next = free_list.erase(next);
    }
    if (next != free_list.begin()) {
        auto prev = std::prev(next);
        if (prev->first + prev->second == off) {
            prev->second += size;
            return;
        }
    }
    free_list.emplace(off, size);
}

unsigned long farcoreleft(void) { return capacity - used; }

namespace pc {

unsigned long heap_capacity() { return capacity; }

namespace dev {

void heap_reset(unsigned long bytes) {
    unsigned long cap = bytes / PARA * PARA;
    if (!arena || arena_size != cap) {
        if (arena) UNPOISON(arena.get(), arena_size);
        arena.reset(static_cast<uint8_t*>(::operator new[](cap ? cap : PARA, std::align_val_t(PARA))));
        arena_size = cap;
    } else {
        UNPOISON(arena.get(), arena_size);
    }
    // Same contents on every run, whatever an earlier run left.
    std::memset(arena.get(), 0, cap);
    POISON(arena.get(), cap);
    capacity = cap;
    used = 0;
    live.clear();
    free_list.clear();
    if (cap) free_list.emplace(0, cap);
}

}  // namespace dev
}  // namespace pc
