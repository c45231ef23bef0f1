// The glyph-set file (the glyphs' image blocks back to back, glyph 1
// first), and the font files of other programs, read and written through
// the font formats.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "areas.h"
#include "dialog.h"
#include "fontfile.h"
#include "hangul.h"
#include "main_file.h"
#include "main_files.h"
#include "main_jamo.h"
#include "main_list.h"
#include "main_ring.h"
#include "main_size.h"
#include "main_title.h"
#include "main_undo.h"

static const char* const prompt_save = "저장할 화일 이름은 ? "_jh;
static const char* const prompt_load = "불러올 화일 이름은 ? "_jh;
static const char* const prompt_export = "내보낼 화일 이름은 ? "_jh;
static const char* const prompt_from = "불러올 첫 글자 코드는 ? "_jh;
static const char* const prompt_first = "내보낼 첫 글자 코드는 ? "_jh;
static const char* const prompt_layout = "C 형식은 ? 1 C  2 GFX  3 LVGL "_jh;
static const char* const prompt_outline = "외곽선 폰트의 크기는 ? "_jh;
static const char* const msg_ownreader = "FreeType 없이 자체 판독기로 확인합니다. "_jh;

int16_t loadpixels;

static const char* const msg_inplace = "옛 화일을 복사해 두고 제자리에 씁니다. "_jh;

static int16_t asking;     // saveset may ask before it writes in place
static int16_t abandoned;  // and Esc there abandoned the save

// A file with other links (or the like) is written in place, so that is
// said first: the old content then stands in a copy until the new one is
// on disk. Esc there abandons the file.
static int16_t goahead(FILE* f) {
    if (!dos_finplace(f) || notice(msg_inplace) != 27) return 1;
    dos_fcommit(f, 0);
    return 0;
}

int16_t saveset(const char* name) {
    // The file takes the old one's place only when every byte is out, so a
    // failed save never costs the old file.
    FILE* f = dos_fcreate(name);
    if (f == nullptr) return 0;
    if (asking && !goahead(f)) return !(abandoned = 1);
    uint16_t r = blocksize(fontx, fonty);
    int16_t ok = 1;
    for (NODE* p = firstglyph(); p != nullptr && ok; p = nextglyph(p))
        if (fwrite(p->image, r, 1, f) != 1) ok = 0;
    return dos_fcommit(f, ok) == 0 && ok;
}


// Each loss the formats found shown in turn; 0 when Esc at one of them abandons.
static int16_t showlosses(int16_t losses) {
    for (int16_t i = 0; i < losses; i++) {
        FONTLOSS l = fontout_loss(i);
        char text[64];
        snprintf(text, sizeof text, losstext(l.kind), (long)l.count);
        if (notice(text) == 27) return 0;
    }
    return 1;
}

// What a glyph-set file cannot hold of the set (codes, widths, names, the
// font's details), said before it is written; 0 when Esc there abandons.
static int16_t setlosses(void) {
    int16_t more = theset.details != nullptr || theset.descent != NOBASE;
    for (NODE* p = firstglyph(); p != nullptr && !more; p = nextglyph(p))
        more = p->code >= 0 || p->advance != NOADVANCE || p->details != nullptr;
    if (!more) return 1;
    int16_t ok = giveset() ? showlosses(fontout_glyphsetlosses()) : notice(msg_nomem) != 27;
    fontout_end();
    return ok;
}

// A set loaded in part going back over the file it is a part of: the
// glyphs that stayed out of it would go from the file too, so that is said
// first (Esc there abandons). 0 when it is abandoned.
static int16_t ispartof(const char* name) {
    size_t n = strlen(theset.partof);
    // (a name longer than the set keeps is that file when the start agrees)
    return theset.left > 0 && strncmp(name, theset.partof, n) == 0 && (!name[n] || n >= sizeof theset.partof - 2);
}

static int16_t overpart(const char* name) {
    if (!ispartof(name)) return 1;
    char text[64];
    snprintf(text, sizeof text, losstext(FONTLOSS_DROPPED), (long)theset.left);
    return notice(text) != 27;
}

int32_t codedglyphs(void) {
    int32_t n = 0;
    for (NODE* p = firstglyph(); p != nullptr; p = nextglyph(p)) n += p->code >= 0;
    return n;
}

void save(void) {
    char name[FILE_NAME];
    int16_t asked;
    {
        DIALOG d;  // the prompt goes before any message comes
        asked = askfile(prompt_save, name);
    }
    if (!asked) return;
    // A name that asks for another program's format would get a glyph-set
    // file that no such program reads: that is Alt+W's work.
    if (fontout_format(name)) {
        notice(msg_useexport);
        return;
    }
    if (!overpart(name) || !setlosses()) return;
    asking = 1;
    abandoned = 0;
    int16_t ok = saveset(name);
    asking = 0;
    if (ok) {
        if (ispartof(name)) theset.left = 0;  // that file is the set alone now
        setclean(name);
    }
    else if (!abandoned)
        notice(msg_nosave);
}

int32_t loadleft;

void nocodes(void) { codereg[0] = codeenc[0] = 0; }

static int16_t openerror(void) {
    switch (dos_error()) {
    case DOSERR_NOFILE: return LOAD_MISSING;
    case DOSERR_NOTFILE: return LOAD_BAD;
    default: return LOAD_UNREADABLE;
    }
}

// A BDF's glyphs go straight into the new set as they are read, built
// beside the old one, which `aside` then holds (null while it is still the
// set).
static SET* keepin;
static SET* aside;

static int16_t takecell(int16_t width, int16_t height) {
    if (width < 1 || width > 300 || height < 1 || height > 300) return 0;
    setaside(keepin);
    aside = keepin;
    fontx = width;
    fonty = height;
    return 1;
}

static uint8_t* takestreamed(int32_t code, int16_t advance, uint16_t size, uint8_t** details) {
    uint8_t* rec = appendnode();
    if (rec == nullptr) return nullptr;
    NODE* p = head->prev;
    p->code = code;
    p->advance = advance;
    if (size != 0) *details = p->details = (uint8_t*)setalloc(size);
    return rec;
}

static const FONTSINK intoset = {takecell, takestreamed, 32767};

static uint8_t chunk[32768];

// The file's size, asked before a byte of it is read (-1: not known), so
// that going back to its start keeps what was read.
static long filesize(FILE* f) {
    long size = fseek(f, 0, SEEK_END) == 0 ? ftell(f) : -1;
    rewind(f);
    return size;
}

// The whole file into the font reader, which tells its format by content:
// one buffer the size of the file, filled in large chunks. stream: a BDF's
// glyphs may go into the new set as they come.
// had: bytes of the file's start already read into chunk (0: from its start).
static int16_t readfont(FILE* f, long size, const char* name, FONTINFO* info, int16_t stream, uint16_t had) {
    if (had == 0) rewind(f);
    fontin_begin();
    if (stream) fontin_sink(&intoset);
    if (size > 0) fontin_expect((uint32_t)(size > 0x7FFFFFFFL ? 0x7FFFFFFFL : size));
    size_t n;
    int16_t code = LOAD_OK;
    while (code == LOAD_OK && (n = had + fread(chunk + had, 1, sizeof chunk - had, f)) > 0) {
        if (!fontin_add(chunk, (uint16_t)n)) code = LOAD_NOMEM;
        had = 0;
    }
    if (code == LOAD_OK && ferror(f)) code = LOAD_UNREADABLE;
    if (code == LOAD_OK && fontin_needsize(loadpixels)) {
        // An outline font is drawn at a size of the user's.
        if (loadpixels < 1) return LOAD_SIZE;
        fontin_size(loadpixels);
    }
    int16_t read = code == LOAD_OK ? fontin_read(name, info) : 1;
    if (read <= 0) code = read < 0 ? LOAD_NOMEM : LOAD_BAD;
    // A glyph larger than the editor takes is no set for it.
    if (code == LOAD_OK && (info->width < 1 || info->height < 1)) code = LOAD_BAD;
    return code;
}

// A glyph-set file's records straight into the new set's blocks, each
// checked as it comes, so that the load takes the set's memory and little
// more. LOAD_BAD when a record shows it is no glyph-set file after all.
// The first record's header was read already.
static int16_t readrecords(FILE* f, const uint8_t* header, long records, int32_t* count) {
    uint16_t r = blocksize(fontx, fonty);
    *count = records > 32767 ? 32767 : (int32_t)records;
    for (int32_t i = 0; i < *count; i++) {
        uint8_t* rec = appendnode();
        if (rec == nullptr) return LOAD_NOMEM;
        uint16_t had = i == 0 ? 8 : 0;
        memcpy(rec, header, had);
        if (fread(rec + had, r - had, 1, f) != 1) return ferror(f) ? LOAD_UNREADABLE : LOAD_BAD;
        if (!fontin_record(rec, fontx, fonty)) return LOAD_BAD;
    }
    // Those past the editor's count still decide whether the file is one.
    static uint8_t past[8 + 300 * 39];
    for (long i = *count; i < records; i++) {
        if (fread(past, r, 1, f) != 1) return ferror(f) ? LOAD_UNREADABLE : LOAD_BAD;
        if (!fontin_record(past, fontx, fonty)) return LOAD_BAD;
    }
    return LOAD_OK;
}

// A file whose first record gives a glyph-set size, read as one into a new
// set beside the old one (set aside in *kept). LOAD_BAD, with the old set
// back, when it is no glyph-set file: it is then read by content.
// The file's first bytes read are left in header (*had of them) for the
// reader by content: a stream read again from its start would read them
// from the disk again.
static int16_t loadrecords(FILE* f, long size, SET* kept, FONTINFO* info, int32_t* count, uint8_t* header,
                           uint16_t* had) {
    int16_t w, h;
    long records = 0;
    *had = (uint16_t)fread(header, 1, 8, f);
    if (*had == 8 && fontin_glyphset(header, &w, &h) && size > 0) records = size / blocksize(w, h);
    int16_t code = LOAD_BAD;
    if (records > 0) {
        memset(info, 0, sizeof *info);
        info->glyphset = 1;
        info->width = w;
        info->height = h;
        info->count = records > 0x7FFFFFFFL ? 0x7FFFFFFF : (int32_t)records;
        setaside(kept);
        fontx = w;
        fonty = h;
        code = readrecords(f, header, records, count);
        if (code == LOAD_BAD) {
            putback(kept);
            *had = 0;  // read past its start
        }
    }
    return code;
}

// Of a font past the editor's count, the glyph to load from: asked by its
// code (a character, U+XXXX, 0x...) or number; an empty answer takes the
// first. -1 when Esc abandons it or no glyph has the code.
static int32_t loadfirst(const FONTINFO* info) {
    char text[31];
    if (!askline(prompt_from, text)) return -1;
    if (!text[0]) return 0;
    int16_t number;
    int32_t code = askedcode(text, info->registry, info->encoding, &number);
    if (number >= 1) return number <= info->count ? number - 1 : info->count - 1;
    // The first glyph with the code or, in a font sorted by code, the next.
    for (int32_t i = 0; code >= 0 && i < info->count; i++)
        if (fontin_code(i) >= code) return i;
    notice("그런 코드의 글자는 없습니다. "_jh);
    return -1;
}

// Glyph i of the font being read into node p, whose block is `rec`: its
// pixels, code, advance and details. 0 when memory ran out.
static int16_t takeglyph(NODE* p, int32_t i, uint8_t* rec) {
    p->code = fontin_glyph(i, rec);
    p->advance = fontin_advance(i);
    uint16_t n = fontin_details(i, nullptr);
    if (n == 0) return 1;
    p->details = (uint8_t*)setalloc(n);
    if (p->details == nullptr) return 0;
    fontin_details(i, p->details);
    return 1;
}

// The font's own details onto the set being built.
static int16_t takefont(const FONTINFO* info) {
    theset.descent = info->descent;
    theset.xoff = info->xoff;
    uint32_t n = fontin_fontdetails(nullptr);
    if (n == 0) return 1;
    theset.details = (uint8_t*)setalloc(n);
    if (theset.details == nullptr) return 0;
    fontin_fontdetails(theset.details);
    return 1;
}

// The font read by content into a new set beside the old one (set aside
// in *kept): a BDF as it comes, any other once it is all in.
static int16_t loadfont(FILE* f, long size, const char* name, int16_t ask, SET* kept, FONTINFO* info,
                        int32_t* count, uint16_t had) {
    keepin = kept;
    int16_t code = readfont(f, size, name, info, 1, had);
    if (code == LOAD_OK && aside != nullptr && info->built == info->count) {
        *count = info->built;
        code = takefont(info) ? LOAD_OK : LOAD_NOMEM;
        fontin_end();
        return code;
    }
    if (aside != nullptr) {
        // More glyphs than it said, past the editor's count: read again,
        // so that it can be asked from which glyph.
        putback(aside);
        aside = nullptr;
        fontin_end();
        if (code == LOAD_OK) code = readfont(f, size, name, info, 0, 0);
    }
    if (code != LOAD_OK) {
        fontin_end();
        return code;
    }
    // A set larger than the editor's count loads 32767 glyphs, from the
    // first or from the one asked for.
    int32_t first = ask && info->count > 32767 && info->coded ? loadfirst(info) : 0;
    if (first < 0) {
        fontin_end();
        return LOAD_CANCEL;
    }
    *count = info->count - first > 32767 ? 32767 : info->count - first;
    // The new ring is built beside the old set, which stays until the new
    // one is whole.
    setaside(kept);
    aside = kept;
    fontx = info->width;
    fonty = info->height;
    for (int32_t i = 0; i < *count && code == LOAD_OK; i++) {
        uint8_t* rec = appendnode();
        if (rec == nullptr || !takeglyph(head->prev, first + i, rec)) code = LOAD_NOMEM;
    }
    if (code == LOAD_OK && !takefont(info)) code = LOAD_NOMEM;
    fontin_end();
    return code;
}

// ask: of a font past the editor's count, ask from which glyph to load.
static int16_t loadfrom(const char* name, int16_t ask) {
    FONTINFO info;
    SET kept;
    int32_t count = 0;
    loadleft = 0;
    aside = nullptr;
    // One open: what its first read brought in is read from there again.
    FILE* f = dos_fopen(name, "rb");
    if (f == nullptr) return openerror();
    long size = filesize(f);
    uint16_t had;
    int16_t code = loadrecords(f, size, &kept, &info, &count, chunk, &had);
    if (code != LOAD_BAD)
        aside = &kept;  // it was set aside
    else
        code = loadfont(f, size, name, ask, &kept, &info, &count, had);
    fclose(f);
    if (code == LOAD_OK) {
        // The template, a blank glyph from the cleared list area, goes first.
        uint8_t* scratch = blankblock();
        if (scratch == nullptr || !addhead(scratch)) code = LOAD_NOMEM;
        farfree(scratch);
    }
    if (code == LOAD_OK) {
        total = (int16_t)count;
        loadleft = theset.left = info.count - count;
        discard(&kept);
        strcpy(codereg, info.coded ? info.registry : "");
        strcpy(codeenc, info.coded ? info.encoding : "");
        if (info.coded && !codereg[0]) strcpy(codereg, "?");
    } else if (aside != nullptr) {
        putback(&kept);
        clearlist();
        if (head != nullptr) {
            imagelist();
            imagewindow(0);
        }
    }
    aside = nullptr;
    return code;
}

int16_t loadset(const char* name) { return loadfrom(name, 0); }

int16_t load(void) {
    char name[FILE_NAME];
    DIALOG d;
    loadpixels = 0;
    int16_t code = askfile(prompt_load, name) ? loadfrom(name, 1) : (int16_t)LOAD_CANCEL;
    while (code == LOAD_SIZE) {
        // An outline font: drawn at the pixel size asked for, 1 to 300.
        char text[31];
        if (!askline(prompt_outline, text))
            code = LOAD_CANCEL;
        else if ((loadpixels = answer(text)) >= 1 && loadpixels <= 300)
            code = loadfrom(name, 1);
    }
    loadpixels = 0;
    if (code == LOAD_OK) {
        setclean(name);
        strcpy(theset.partof, setname);
    }
    return code;
}

// What the target cannot hold, said before anything is written.
const char* losstext(int16_t kind) {
    switch (kind) {
    case FONTLOSS_DROPPED: return "%ld 글자가 빠집니다. "_jh;
    case FONTLOSS_PADDED: return "빈 글자 %ld 개를 덧붙입니다. "_jh;
    case FONTLOSS_RESIZED: return "%ld 글자의 크기가 바뀝니다. "_jh;
    case FONTLOSS_CODES: return "%ld 글자의 코드가 없어집니다. "_jh;
    case FONTLOSS_UNCODED: return "코드 없는 %ld 글자가 빠집니다. "_jh;
    case FONTLOSS_RENUMBERED: return "%ld 글자의 코드가 바뀝니다. "_jh;
    case FONTLOSS_UNICODE: return "%ld 글자의 유니코드가 줄어듭니다. "_jh;
    case FONTLOSS_SEQUENCES: return "유니코드 %ld 개가 빠집니다. "_jh;
    case FONTLOSS_WIDTHS: return "%ld 글자의 너비가 바뀝니다. "_jh;
    case FONTLOSS_NAMES: return "글자 이름 %ld 개가 없어집니다. "_jh;
    case FONTLOSS_FONT: return "글꼴 정보 %ld 가지가 없어집니다. "_jh;
    case FONTLOSS_SHARED: return "코드가 겹치는 %ld 글자가 빠집니다. "_jh;
    case FONTLOSS_BYTES: return "%ld 바이트는 콘솔에 너무 큽니다. "_jh;
    case FONTLOSS_GLYPHS: return "%ld 글자는 콘솔에 너무 많습니다. "_jh;
    default: return "너비 %ld 점은 콘솔에 너무 넓습니다. "_jh;
    }
}

int32_t lastfirst = 0x20;

// A set without codes going where glyphs are found by code is numbered
// from a first code asked for (Unicode: a character, U+XXXX, 0x... or
// decimal), the last one taken offered; an answer that leaves no room for
// every glyph is asked again. -1 when Esc abandons it.
static int32_t askfirst(void) {
    for (;;) {
        char text[31];
        snprintf(text, sizeof text, "0x%02lX", (long)lastfirst);
        int16_t ok;
        {
            DIALOG d;
            ok = askanswer(prompt_first, text);
        }
        if (!ok) return -1;
        int16_t number;
        int32_t code = askedcode(text, "", "", &number);
        if (number >= 0) {
            // decimal, all of it: a number past the codes is no code, not one wrapped round
            char* end;
            long v = strtol(text, &end, 10);
            while (*end == ' ') end++;
            code = *end || v > 0x7FFFFFFFL ? -1 : (int32_t)v;
        }
        if (code >= 0 && code <= 0x10FFFF - (total - 1)) return lastfirst = code;
    }
}

// The set as the name asks: each loss shown first, Esc there abandons;
// then the file through the same safe save as Alt+S.
static int16_t exportto(const char* name) {
    if (!giveset()) return 0;
    if (!fitreport(name)) return 1;  // a syllable font to HANKOP.FNT: the fit, Esc there ends it
    if (!fontout_format(name)) {
        notice(msg_noformat);
        return 1;
    }
    if (fontout_layouts(name)) {
        // C for a display library: the layout is asked, Enter takes plain C.
        int16_t key;
        do key = notice(prompt_layout);
        while (key != 27 && key != '\r' && (key < '1' || key > '3'));
        if (key == 27) return 1;
        fontout_layout(key == '2' ? C_GFX : key == '3' ? C_LVGL : C_PLAIN);
    }
    if (codedglyphs() == 0 && fontout_wantscodes(name)) {
        int32_t first = askfirst();
        if (first < 0) return 1;
        fontout_number(first);
    }
    if (!overpart(name) || !showlosses(fontout_losses(name))) return 1;  // Esc
    // Where FreeType is missing (the browser), an OpenType file is checked by our own reader.
    if (fontout_ownreader(name) && notice(msg_ownreader) == 27) return 1;
    const uint8_t* bytes;
    uint32_t size;
    if (!fontout_make(name, &bytes, &size)) return 0;
    FILE* f = dos_fcreate(name);
    if (f == nullptr) return 0;
    if (!goahead(f)) return 1;
    int16_t ok = fwrite(bytes, 1, size, f) == size;
    ok = dos_fcommit(f, ok) == 0 && ok;
    if (ok && ispartof(name)) theset.left = 0;  // that file is the set alone now
    return ok;
}

void exportset(void) {
    char name[FILE_NAME];
    int16_t asked;
    {
        DIALOG d;  // the prompt goes before the messages come
        asked = askfile(prompt_export, name);
    }
    if (asked && !exportto(name)) notice(msg_nosave);
    fontout_end();
}
