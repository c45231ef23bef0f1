// Font files and the font registry: five kinds, each a table of slots.
#include <cstring>

#include "hanout.h"
#include "libfonts.h"

// Loads font files into numbered slots and points the current window, _CW, at the glyphs. ENG,
// EGR, HGR and KSS share one set of functions steered by a fontkind_t record; HAN has its own,
// since its file splits into three blocks and needs a set index. A load makes the table on first
// use, fills a slot and ends by selecting it; change and release act only on filled slots. The two
// register functions bypass the slots and set the window directly.
const haninfo_t _hinfo10x4x4 = {libfonts::han_initial_sets, libfonts::han_medial_sets, libfonts::han_final_sets,
                                _fontindex10x4x4};

// These counts matter only until the first load of their kind, which sizes the table from them.
int16_t _maxhanfont = 8;
int16_t _maxengfont = 8;
int16_t _maxhgrfont = 4;
int16_t _maxegrfont = 4;
int16_t _maxkssfont = 4;
// Nonzero makes a load refuse a file of another length with -32; at zero a short file is padded
// and extra bytes are ignored.
int16_t _checkfontsize = 1;

// One glyph-array kind: its slot count global, the table allocated at the
// first load (with the size it had then), the file size and the window field.
struct fontkind_t {
    // A pointer, so that a count changed before the first load still takes effect.
    int16_t* max;
    int16_t slots;
    uint8_t** table;
    long size;
    // Lets the shared functions set the right glyph pointer in whichever window is current.
    uint8_t* window_t::*field;
};

static fontkind_t _engkind = {&_maxengfont, 0, nullptr, libfonts::files[libfonts::ENG].bytes(), &window_t::ENG};
static fontkind_t _egrkind = {&_maxegrfont, 0, nullptr, libfonts::files[libfonts::EGR].bytes(), &window_t::EGR};
static fontkind_t _hgrkind = {&_maxhgrfont, 0, nullptr, libfonts::files[libfonts::HGR].bytes(), &window_t::HGR};
static fontkind_t _ksskind = {&_maxkssfont, 0, nullptr, libfonts::files[libfonts::KSS].bytes(), &window_t::KSS};

// The Hangul registry: four parallel tables indexed by slot.
static int16_t _hanslots;
static uint8_t** _han1table;
static uint8_t** _han2table;
static uint8_t** _han3table;
static fontindex_t* _hanindextable;

// The tables lived in a far heap that a machine reset emptied: a new
// program finds the registry empty, as it would on a PC.
void _resetfontregistry(void) {
    // The slot count globals are not touched here; resethanout puts them back just before this
    // call.
    fontkind_t* kinds[] = {&_engkind, &_egrkind, &_hgrkind, &_ksskind};
    for (fontkind_t* k : kinds) {
        k->slots = 0;
        k->table = nullptr;
    }
    _hanslots = 0;
    _han1table = _han2table = _han3table = nullptr;
    _hanindextable = nullptr;
}

// Once a kind's table exists its size is fixed, whatever the global says now.
static bool _badslot(int16_t slot, uint8_t** table, int16_t slots, int16_t max) {
    if (slot < 0) return true;
    // Before the first load only the global limits the slot. A table made for 8 slots refuses slot
    // 10 even if the global is raised to 16 later.
    if (!table) return slot >= max;
    // A filled slot is refused too: it must be released before it can be loaded again.
    return slot >= slots || table[slot] != nullptr;
}

static bool _occupied(uint8_t** table, int16_t slots, int16_t slot) {
    // The order matters: the table and the range are tested before the slot is read.
    return table && slot >= 0 && slot < slots && table[slot];
}

static int16_t _fail(int16_t code) {
    _errorcode = code;
    return code;
}

static void _free(void* p) {
    if (p) farfree(p);
}

static long _filelength(FILE* f) {
    // Failure gives -1, which matches no font size, so the caller reports -32. On success the
    // position is back at the start, ready for reading.
    if (fseek(f, 0, SEEK_END) != 0) return -1;
    long len = ftell(f);
    if (fseek(f, 0, SEEK_SET) != 0) return -1;
    return len;
}

static void** _newtable(int16_t slots) {
    unsigned long bytes = (unsigned long)slots * sizeof(void*);
    // Zero slots still ask for one byte, so that a null result means only that memory ran out. The
    // cleared entries mark every slot as empty.
    void** t = (void**)farmalloc(bytes ? bytes : 1);
    if (t) memset(t, 0, bytes);
    return t;
}

// Reads n bytes; a short file (size not checked) leaves the rest blank
// rather than holding whatever the heap had.
static bool _readblock(FILE* f, uint8_t* p, size_t n) {
    size_t got = fread(p, 1, n, f);
    if (got < n) memset(p + got, 0, n - got);
    // Only a read error counts as failure; reaching the end early does not.
    return !ferror(f);
}

// ---- ENG, EGR, HGR, KSS ----------------------------------------------

static int16_t _changefont(fontkind_t* k, int16_t slot) {
    // Returns -1 without touching _errorcode, unlike a failed load.
    if (!_occupied(k->table, k->slots, slot)) return -1;
    _CW->*k->field = k->table[slot];
    return 0;
}

static int16_t _loadfont(fontkind_t* k, int16_t slot, const char* path) {
    if (_badslot(slot, k->table, k->slots, *k->max)) return _fail(-21);
    FILE* f = dos_fopen(path, "rb");
    if (!f) return _fail(-31);
    if (_checkfontsize && _filelength(f) != k->size) {
        fclose(f);
        return _fail(-32);
    }
    if (!k->table) {
        k->table = (uint8_t**)_newtable(*k->max);
        if (!k->table) {
            fclose(f);
            return _fail(-22);
        }
        // Kept beside the table because the global may change later.
        k->slots = *k->max;
    }
    uint8_t* glyphs = (uint8_t*)farmalloc((unsigned long)k->size);
    if (!glyphs) {
        fclose(f);
        return _fail(-22);
    }
    k->table[slot] = glyphs;
    bool ok = _readblock(f, glyphs, (size_t)k->size);
    // fclose stands first in the test so that the file is closed even after a read error.
    if (fclose(f) != 0 || !ok) return _fail(-33);
    _changefont(k, slot);
    return 0;
}

static void _releasefont(fontkind_t* k, int16_t slot) {
    if (!_occupied(k->table, k->slots, slot)) return;
    uint8_t* glyphs = k->table[slot];
    farfree(glyphs);
    // A current window that shows another font of this kind keeps it.
    if (_CW->*k->field == glyphs) _CW->*k->field = nullptr;
    k->table[slot] = nullptr;
}

int16_t loadengfont(int16_t slot, const char* path) { return _loadfont(&_engkind, slot, path); }
int16_t loadegrfont(int16_t slot, const char* path) { return _loadfont(&_egrkind, slot, path); }
int16_t loadhgrfont(int16_t slot, const char* path) { return _loadfont(&_hgrkind, slot, path); }
int16_t loadkssfont(int16_t slot, const char* path) { return _loadfont(&_ksskind, slot, path); }

int16_t changeengfont(int16_t slot) { return _changefont(&_engkind, slot); }
int16_t changeegrfont(int16_t slot) { return _changefont(&_egrkind, slot); }
int16_t changehgrfont(int16_t slot) { return _changefont(&_hgrkind, slot); }
int16_t changekssfont(int16_t slot) { return _changefont(&_ksskind, slot); }

void releaseengfont(int16_t slot) { _releasefont(&_engkind, slot); }
void releaseegrfont(int16_t slot) { _releasefont(&_egrkind, slot); }
void releasehgrfont(int16_t slot) { _releasefont(&_hgrkind, slot); }
void releasekssfont(int16_t slot) { _releasefont(&_ksskind, slot); }

// ---- HAN ----------------------------------------------------------------

int16_t changehanfont(int16_t slot) {
    // The first table speaks for all four, because they are made, filled and emptied together.
    if (!_occupied(_han1table, _hanslots, slot)) return -1;
    // HAN holds only a font set by registerhanfont, so choosing a slot clears it.
    _CW->HAN = nullptr;
    _CW->HAN1 = _han1table[slot];
    _CW->HAN2 = _han2table[slot];
    _CW->HAN3 = _han3table[slot];
    _CW->fontindex = _hanindextable[slot];
    return 0;
}

void releasehanfont(int16_t slot) {
    if (!_occupied(_han1table, _hanslots, slot)) return;
    if (_CW->HAN1 == _han1table[slot]) {
        _CW->HAN1 = _CW->HAN2 = _CW->HAN3 = nullptr;
        _CW->fontindex = nullptr;
    }
    farfree(_han1table[slot]);
    farfree(_han2table[slot]);
    farfree(_han3table[slot]);
    _han1table[slot] = _han2table[slot] = _han3table[slot] = nullptr;
    _hanindextable[slot] = nullptr;
}

int16_t loadhanfont(int16_t slot, const char* path, const haninfo_t* info) {
    if (_badslot(slot, _han1table, _hanslots, _maxhanfont)) return _fail(-21);
    FILE* f = dos_fopen(path, "rb");
    if (!f) return _fail(-31);
    // 19 initials, 21 medials and 27 finals a set, 32 bytes a glyph. With 10, 4 and 4 sets that is
    // 6080 + 2688 + 3456 = 12224 bytes.
    size_t n1 = (size_t)info->initial * 19 * 32;
    size_t n2 = (size_t)info->medial * 21 * 32;
    size_t n3 = (size_t)info->final * 27 * 32;
    if (_checkfontsize && _filelength(f) != (long)(n1 + n2 + n3)) {
        fclose(f);
        return _fail(-32);
    }
    if (!_han1table) {
        _han1table = (uint8_t**)_newtable(_maxhanfont);
        _han2table = (uint8_t**)_newtable(_maxhanfont);
        _han3table = (uint8_t**)_newtable(_maxhanfont);
        _hanindextable = (fontindex_t*)_newtable(_maxhanfont);
        // All four tables or none: one left behind would make the next load skip this step.
        if (!_han1table || !_han2table || !_han3table || !_hanindextable) {
            // A later load tries again from nothing.
            _free(_han1table), _free(_han2table), _free(_han3table);
            _free((void*)_hanindextable);
            _han1table = _han2table = _han3table = nullptr;
            _hanindextable = nullptr;
            fclose(f);
            return _fail(-22);
        }
        _hanslots = _maxhanfont;
    }
    // A block of no sets still takes a byte, so the slot reads as occupied.
    _han1table[slot] = (uint8_t*)farmalloc(n1 ? n1 : 1);
    _han2table[slot] = (uint8_t*)farmalloc(n2 ? n2 : 1);
    _han3table[slot] = (uint8_t*)farmalloc(n3 ? n3 : 1);
    // If one block is lacking the others go back too, and the slot reads as empty again.
    if (!_han1table[slot] || !_han2table[slot] || !_han3table[slot]) {
        _free(_han1table[slot]), _free(_han2table[slot]), _free(_han3table[slot]);
        _han1table[slot] = _han2table[slot] = _han3table[slot] = nullptr;
        fclose(f);
        return _fail(-22);
    }
    // Only the pointer is stored, so the index array must outlive the slot.
    _hanindextable[slot] = info->fontindex;
    // The blocks lie in the file in this order, and a read error stops the chain.
    bool ok = _readblock(f, _han1table[slot], n1) && _readblock(f, _han2table[slot], n2) &&
              _readblock(f, _han3table[slot], n3);
    if (fclose(f) != 0 || !ok) return _fail(-33);
    changehanfont(slot);
    return 0;
}

// Takes no slot, so releasehanfont does not free these glyphs. A null font clears all five fields.
void registerhanfont(hanfont_t font) {
    _CW->HAN = font;
    _CW->HAN1 = font ? font->HAN1 : nullptr;
    _CW->HAN2 = font ? font->HAN2 : nullptr;
    _CW->HAN3 = font ? font->HAN3 : nullptr;
    _CW->fontindex = font ? font->fontindex : nullptr;
}

void registerengfont(engfont_t glyphs) { _CW->ENG = glyphs; }
