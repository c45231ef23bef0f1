// Arbitrary arguments into the public drawing calls and the primitives of a
// started library: whatever they are, no byte of emulated memory outside
// the two display pages may change. Host buffers (glyphs, blocks, sprites)
// are made as large as the arguments claim, since no call checks them.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "library_start.h"

namespace {

libstart::OutsideDisplay outside;  // memory outside the pages after start-up
window_t scratch;

// Mostly values near the screen, where calls get past their checks, and
// now and then anything at all.
int16_t any(FuzzedDataProvider& in) {
    uint8_t kind = in.ConsumeIntegral<uint8_t>();
    if (kind < 32) return in.ConsumeIntegral<int16_t>();
    if (kind < 48) return int16_t(in.ConsumeIntegralInRange<int>(-16, 16));
    return int16_t(in.ConsumeIntegralInRange<int>(-700, 700));
}
int16_t in_range(FuzzedDataProvider& in, int lo, int hi) {
    return int16_t(in.ConsumeIntegralInRange<int>(lo, hi));
}

// Bytes a block of this rectangle needs at any phase, plus its header.
size_t block_bytes(int w, int h) {
    return 8 + size_t(h > 0 ? h : 0) * size_t(((w > 0 ? w : 0) + 14) / 8 + 1) + 64;
}

void fill(FuzzedDataProvider& in, std::vector<uint8_t>& buf) {
    uint8_t seed = in.ConsumeIntegral<uint8_t>();
    for (size_t i = 0; i < buf.size(); ++i) buf[i] = uint8_t(seed * 37 + i * (seed | 1));
}

void one_call(FuzzedDataProvider& in, std::vector<uint8_t>& buf, std::vector<uint8_t>& mask) {
    switch (in.ConsumeIntegralInRange<int>(0, 17)) {
    case 0: hputpixel(any(in), any(in), any(in)); break;
    case 1: hgetpixel(any(in), any(in)); break;
    case 2: hhline(any(in), any(in), any(in), any(in)); break;
    case 3: hvline(any(in), any(in), any(in), any(in)); break;
    case 4: hsolidbarpxy(any(in), any(in), any(in), any(in), any(in)); break;
    case 5: {
        int16_t x1 = any(in), y1 = any(in), x2 = any(in), y2 = any(in);
        int16_t cx2 = x2, cy2 = y2, w, h;
        if (_calcrectpsize(x1, y1, &cx2, &cy2, &w, &h) == 0) {
            buf.assign(size_t(w) * size_t(h) / 8 + 8, 0);
            mask.assign(buf.size(), 0);
            fill(in, buf);
            fill(in, mask);
        }
        hputsprite(x1, y1, x2, y2, buf.data(), mask.data());
        break;
    }
    case 6: {
        // Capture anywhere, draw anywhere, with the pixels changed.
        int16_t x1 = any(in), y1 = any(in), x2 = any(in), y2 = any(in);
        int32_t size = himagesize(x1, y1, x2, y2);
        if (size < 0) break;
        buf.assign(size_t(size), 0);
        if (hgetimage(x1, y1, x2, y2, buf.data()) != 0) abort();
        for (size_t i = 8; i < buf.size(); i += 1 + in.ConsumeIntegralInRange<size_t>(0, 64))
            buf[i] ^= in.ConsumeIntegral<uint8_t>();
        std::vector<uint8_t> before(buf);
        hputimage(any(in), any(in), buf.data());
        if (buf != before) abort();  // the block holds its bytes again
        break;
    }
    case 7: {
        // A block with a made-up header that is true to its data.
        int16_t w = in_range(in, -2, 700), h = in_range(in, -2, 500);
        int16_t phase = in_range(in, 0, 7);
        int16_t n = int16_t((phase + w - 1) / 8 + 1);
        buf.assign(block_bytes(w, h), 0);
        fill(in, buf);
        int16_t head[4] = {w, h, phase, n};
        memcpy(buf.data(), head, sizeof head);
        hputimage(any(in), any(in), buf.data());
        break;
    }
    case 8: {
        int16_t l = any(in), t = any(in);
        int16_t r = in_range(in, -1024, 1023), b = in_range(in, -1024, 1023);
        hsetwindowpxy(&scratch, l, t, r, b, any(in), any(in), in.ConsumeBool() ? _CW : nullptr);
        if (scratch.width > 0 && scratch.width <= 2048 && scratch.height <= 2048)
            _CW = in.ConsumeBool() ? &scratch : &_defwin;
        break;
    }
    case 9: {
        int16_t v = in.ConsumeIntegral<uint8_t>();
        _xmag = int16_t((v & 7) + 1 + (v & 0x80 ? 256 : 0));
        _ymag = int16_t(((v >> 3) & 7) + 1 + (v & 0x40 ? 256 : 0));
        break;
    }
    // The primitives themselves, with screen coordinates.
    case 10: _hputpixel(any(in), any(in), any(in)); break;
    case 11: _hhline(any(in), any(in), any(in), any(in)); break;
    case 12: _hvline(any(in), any(in), any(in), any(in)); break;
    case 13: _hclrscr(any(in), any(in), in_range(in, -64, 1024), in_range(in, -64, 1024), any(in)); break;
    case 14: {
        int16_t x = any(in), y = any(in), w = in_range(in, -64, 1024), h = in_range(in, -4, 512);
        int16_t lines = in_range(in, -4, h + 4);
        (in.ConsumeBool() ? _hscroll : _hbackscroll)(x, y, w, h, lines);
        break;
    }
    case 15: {
        uint8_t glyph[32];
        for (uint8_t& b : glyph) b = in.ConsumeIntegral<uint8_t>();
        static hputfont_t* const forms[8] = {&_hputfont8x16,     &_hputfont16x16,    &_hputORfont8x16,
                                             &_hputORfont16x16,  &_hputfont8nx16m,   &_hputfont16nx16m,
                                             &_hputORfont8nx16m, &_hputORfont16nx16m};
        (*forms[in.ConsumeIntegralInRange<int>(0, 7)])(any(in), any(in), glyph, any(in), any(in));
        break;
    }
    case 16: {
        int16_t w = in_range(in, -8, 256), h = in_range(in, -8, 256);
        size_t bits = size_t(w > 0 ? w : 0) * size_t(h > 0 ? h : 0);
        buf.assign(bits / 8 + 8, 0);
        mask.assign(bits / 8 + 8, 0);
        fill(in, buf);
        fill(in, mask);
        _hputsprite(any(in), any(in), w, h, buf.data(), mask.data());
        break;
    }
    case 17: {
        int16_t x = in_range(in, -2048, 2047), y = any(in);
        int16_t w = in_range(in, 1, 700), h = in_range(in, 1, 500);
        buf.assign(block_bytes(w, h) + 8, 0);
        _hgetimage(x, y, w, h, buf.data() + 4);
        _hputimage(any(in), any(in), w, h, buf.data() + 4);
        break;
    }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    libstart::boot();  // not through pc::run: its end would run closehan
    if (!_isgraphmode || _hanmode != 1) abort();
    outside.take();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    std::vector<uint8_t> buf, mask;
    _CW = &_defwin;
    _xmag = _ymag = 1;
    for (int calls = 0; calls < 48 && in.remaining_bytes() > 0; ++calls) one_call(in, buf, mask);
    outside.check();
    return 0;
}
