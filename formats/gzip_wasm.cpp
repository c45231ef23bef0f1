// gzip in the wasm builds, which have no zlib: it comes from the host
// instead, the browser's CompressionStream in the page, node's zlib for the
// player.
#include <emscripten.h>

#include "internal.h"

namespace {

// The packed or unpacked bytes wait in Module.glyphedZipped until take_zip
// copies them out; host_zip gives their length, -1 for a bad stream, -2 past
// the limit.
// clang-format off
#ifdef GLYPHED_PAGE
// The page: the browser's streams are asynchronous; Asyncify waits for them.
EM_ASYNC_JS(int, host_zip, (int pack, const uint8_t* d, int n, int limit), {
    try {
        const kind = pack ? new CompressionStream("gzip") : new DecompressionStream("gzip");
        const blob = new Blob([HEAPU8.slice(d, d + n)]);
        Module.glyphedZipped = new Uint8Array(await new Response(blob.stream().pipeThrough(kind)).arrayBuffer());
        return Module.glyphedZipped.length > limit ? -2 : Module.glyphedZipped.length;
    } catch (e) {
        return -1;
    }
});
#else
EM_JS(int, host_zip, (int pack, const uint8_t* d, int n, int limit), {
    try {
        const zlib = require("zlib");
        const src = Buffer.from(HEAPU8.subarray(d, d + n));
        Module.glyphedZipped = pack ? zlib.gzipSync(src, { level: 9 }) : zlib.gunzipSync(src, { maxOutputLength: limit + 1 });
        return Module.glyphedZipped.length > limit ? -2 : Module.glyphedZipped.length;
    } catch (e) {
        return e.code === "ERR_BUFFER_TOO_LARGE" ? -2 : -1;
    }
});
#endif
EM_JS(void, take_zip, (uint8_t* out), {
    HEAPU8.set(Module.glyphedZipped, out);
    Module.glyphedZipped = null;
});
// clang-format on

// As with zlib: no font comes near this, so a packed bomb stops here.
constexpr int unpack_limit = int(formats::max_set_bytes / 2);

int zip(bool pack, const uint8_t* d, size_t n, std::vector<uint8_t>* out) {
    int got = host_zip(pack, d, int(n), unpack_limit);
    if (got >= 0) {
        out->resize(size_t(got));
        take_zip(out->data());
    }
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

}  // namespace formats
