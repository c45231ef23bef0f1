// The wasm builds have no zlib and no libpng. gzip comes from the host
// instead: the browser's CompressionStream in the page, node's zlib for the
// player; PNG sheets are recognised there but refused with a clear error.
#include <emscripten.h>

#include <cstdlib>

#include "formats.h"

namespace {

// clang-format off
#ifdef GLYPHED_PAGE
// The page: the browser's streams are asynchronous; Asyncify waits for them.
EM_ASYNC_JS(int, host_zip, (int pack, const uint8_t* d, int n, uint8_t** out, int limit), {
    try {
        const kind = pack ? new CompressionStream("gzip") : new DecompressionStream("gzip");
        const blob = new Blob([HEAPU8.slice(d, d + n)]);
        const bytes = new Uint8Array(await new Response(blob.stream().pipeThrough(kind)).arrayBuffer());
        if (bytes.length > limit) return -2;
        const p = _malloc(Math.max(1, bytes.length));
        HEAPU8.set(bytes, p);
        HEAPU32[out >> 2] = p;
        return bytes.length;
    } catch (e) {
        return -1;
    }
});
#else
EM_JS(int, host_zip, (int pack, const uint8_t* d, int n, uint8_t** out, int limit), {
    try {
        const zlib = require("zlib");
        const src = Buffer.from(HEAPU8.subarray(d, d + n));
        const bytes = pack ? zlib.gzipSync(src, { level: 9 }) : zlib.gunzipSync(src, { maxOutputLength: limit + 1 });
        if (bytes.length > limit) return -2;
        const p = _malloc(Math.max(1, bytes.length));
        HEAPU8.set(bytes, p);
        HEAPU32[out >> 2] = p;
        return bytes.length;
    } catch (e) {
        return e.code === "ERR_BUFFER_TOO_LARGE" ? -2 : -1;
    }
});
#endif
// clang-format on

// No font comes near this; a packed bomb stops here (as with zlib).
constexpr int unpack_limit = 256 << 20;

int zip(bool pack, const uint8_t* d, size_t n, std::vector<uint8_t>* out) {
    uint8_t* p = nullptr;
    int got = host_zip(pack, d, int(n), &p, unpack_limit);
    if (got >= 0) out->assign(p, p + got);
    std::free(p);
    return got;
}

}  // namespace

namespace formats {

bool gunzip(const uint8_t* d, size_t n, std::vector<uint8_t>* out, std::string* error) {
    int got = zip(false, d, n, out);
    if (got >= 0) return true;
    if (error) *error = got == -2 ? "gzip file unpacks too large" : "bad or cut gzip file";
    return false;
}

bool gzip(const std::vector<uint8_t>& in, std::vector<uint8_t>* out) { return zip(true, in.data(), in.size(), out) >= 0; }

bool read_sheet(const uint8_t*, size_t, const ReadOptions&, GlyphSet*, std::string* error) {
    if (error) *error = "PNG sheets are not available in this build";
    return false;
}

bool write_sheet(const GlyphSet&, int, int32_t, std::vector<uint8_t>*) { return false; }

}  // namespace formats
