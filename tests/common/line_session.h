// One edit of a random line, decided by a byte string: options, limit,
// position, initial text and keys (printable keys in both modes, the
// toggles, every editing key, Ins), then Enter or Esc, all typed through
// the BIOS keyboard. The line is checked before every key and at the end,
// and so is the screen: after every key it shows the text, the syllable in
// composition over its two cells and blank cells after, as one fresh
// drawing of them would. The first broken rule is returned as text. Shared
// by the property test and the fuzz target.
#pragma once

#include <cstdio>
#include <string>

#include "typist.h"

namespace intest {

struct Bytes {
    const uint8_t* p;
    size_t n, i = 0;
    uint8_t next() { return i < n ? p[i++] : 0; }
    bool more() const { return i < n; }
};

inline std::string session_problem;
inline const char* session_line;

// The rules of a well-kept line: within _max, no half code at its end, the
// cursor on a character boundary inside it.
inline void check_line(const char* where) {
    if (!session_problem.empty()) return;
    char why[160] = "";
    int n = int(strlen(session_line));
    int i = 0;
    bool boundary = _curp == 0;
    while (i < n) {
        if (uint8_t(session_line[i]) >= 0x80 && i + 1 >= n) {
            snprintf(why, sizeof why, "half a code at %d", i);
            break;
        }
        i += uint8_t(session_line[i]) >= 0x80 ? 2 : 1;
        if (i == _curp) boundary = true;
    }
    if (!why[0] && n > _max) snprintf(why, sizeof why, "length %d over the limit %d", n, _max);
    if (!why[0] && (!boundary || _curp > n))
        snprintf(why, sizeof why, "cursor %d off a boundary (length %d)", _curp, n);
    if (why[0]) session_problem = std::string(where) + ": " + why;
}

// The line's row from its first cell to the screen's right edge against the
// model: the text, the syllable in composition (if any) packed over the two
// cells at the cursor, blanks after.
inline void check_screen(const char* where, const char* text, const uint8_t* syl, int pos) {
    if (!session_problem.empty()) return;
    int x = _CW->left + _px0, y = _CW->top + _py0, cells = (640 - x) / 8;
    std::string model(text);
    model.resize(size_t(cells), ' ');
    if (syl && !_isfixed(syl)) _combinehancode(model.data(), int16_t(pos), syl);
    std::vector<uint8_t> got = cut(screen(), x, y, 8 * cells, 16);
    std::vector<uint8_t> want = rendered(x, y, model.c_str(), cells);
    if (got == want) return;
    int cell = 0;
    while (cell < cells) {
        bool same = true;
        for (int r = 0; r < 16; ++r)
            for (int c = 0; c < 8; ++c) {
                size_t k = size_t(r) * size_t(8 * cells) + size_t(8 * cell + c);
                same = same && got[k] == want[k];
            }
        if (!same) break;
        ++cell;
    }
    session_problem =
        std::string(where) + ": the screen differs from the line at cell " + std::to_string(cell);
}

inline int session_waits;

inline int16_t checking_wait(int16_t px, int16_t py, uint8_t* syl, const char* text, int16_t pos) {
    if (text != session_line || pos != _curp) session_problem = "the wait got another line or position";
    check_line("before a key");
    int16_t key = __hwaitkey(px, py, syl, text, pos);
    // the wait has drawn the cursor cell plainly again: the screen as the
    // user sees it between keys
    check_screen(("after " + std::to_string(session_waits++) + " keys").c_str(), text, syl, pos);
    return key;
}

inline const char* const session_keys[] = {"{S-Space}", "{F11}",   "{Ins}",   "{BS}",     "{Del}",
                                           "{Left}",    "{Right}", "{^Left}", "{^Right}", "{Home}",
                                           "{End}",     "{^T}",    "{^Y}",    "{Tab}",    "{F1}"};
inline const char session_chars[] = "rRsefaqQtTdwWczxvgEkoiOjpuPhynbmlrkskfkdhjgktlrkrkskfrt  .,1-/;'ABZ";

inline std::string run_line_session(const uint8_t* data, size_t size) {
    Bytes in{data, size};
    uint8_t opt = in.next();
    _insertmode = opt & 1;
    _hangulmode = (opt >> 1) & 1;
    _restoreline = (opt >> 2) & 1;
    _allowfirstdelline = (opt >> 3) & 1;
    _allowcanceldelline = (opt >> 4) & 1;
    _allowmistyping = (opt >> 5) & 1 ? 0 : 1;
    _splitfinaldouble = (opt >> 6) & 1;
    _splitinitialdouble = (opt >> 7) & 1 ? 0 : 1;
    int16_t len = int16_t(1 + in.next() % 40);
    int col = in.next() % 80;

    // The buffer with guards on both sides; the bytes after the text but
    // within len + 1 are the caller's too.
    enum { GUARD = 16 };
    std::vector<char> area(size_t(len) + 1 + 2 * GUARD, char(0xA5));
    char* buf = area.data() + GUARD;
    int initlen = in.next() % (len + 1);
    int k = 0;
    while (k < initlen) {
        uint8_t kind = in.next();
        if (kind < 140 || k + 1 >= initlen) {
            buf[k++] = char(kind < 140 ? 0x20 + kind % 0x5F : (kind % 3 ? 0xB0 : 0x41));
        } else {
            // a whole syllable: a code that draws nothing would leave the
            // cell's old pixels, which no drawing of the line can model
            uint8_t syl[3] = {uint8_t(0x81 + in.next() % 19), uint8_t(0xA1 + in.next() % 21),
                              uint8_t(0xC0 + in.next() % 28)};
            _combinehancode(buf, int16_t(k), syl);
            k += 2;
        }
    }
    buf[k] = 0;
    std::string initial(buf);

    std::string keys;
    for (int count = 0; count < 60 && in.more(); ++count) {
        uint8_t b = in.next();
        if (b < 60)
            keys += session_keys[b % (sizeof session_keys / sizeof *session_keys)];
        else
            keys += session_chars[b % (sizeof session_chars - 1)];
    }
    bool esc = in.next() & 1;
    keys += esc ? "{Esc}" : "{Enter}";

    session_problem.clear();
    session_waits = 0;
    session_line = buf;
    _hwaitkey = checking_wait;
    _hclrscr(0, 32, 640, 16, 0);
    hgotopxy(int16_t(8 * col), 32);
    unsigned long heap = farcoreleft();
    typist.type(keys);
    int16_t ret = hgetln(buf, len);
    _hwaitkey = __hwaitkey;

    if (!session_problem.empty()) return session_problem + " (keys " + keys + ")";
    for (int g = 0; g < GUARD; ++g)
        if (area[size_t(g)] != char(0xA5) || area[size_t(GUARD + len + 1 + g)] != char(0xA5))
            return "a byte outside the buffer changed";
    if (ret != (esc ? 0x1B : 0x0D)) return "returned " + std::to_string(ret);
    if (esc && _restoreline) {
        if (initial != buf) return "Esc did not restore the text";
    } else {
        check_line("at the end");
    }
    check_screen("at the end", buf, nullptr, 0);
    if (!session_problem.empty()) return session_problem + " (keys " + keys + ")";
    if (!_isfixed(_han)) return "a syllable left in composition";
    if (farcoreleft() != heap) return "the saved copy was not freed";
    if (!typist.unknown.empty()) return "bad key string " + typist.unknown;
    return "";
}

}  // namespace intest
