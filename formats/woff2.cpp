// WOFF2, the web's packed OpenType, through the woff2 library (Brotli inside).
#include <woff2/decode.h>
#include <woff2/encode.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "sfnt.h"

namespace formats {
namespace sfnt {

bool to_woff2(const std::vector<uint8_t>& ttf, std::vector<uint8_t>* out, std::string* error) {
    size_t n = woff2::MaxWOFF2CompressedSize(ttf.data(), ttf.size());
    out->resize(n);
    woff2::WOFF2Params p;
    // Brotli's best costs half a minute on a font of Unifont's size, for a
    // few per cent.
    p.brotli_quality = ttf.size() > (size_t(1) << 20) ? 9 : 11;
    // The library tells its sizes on standard error, which is the caller's.
    fflush(stderr);
    int saved = dup(2), null = open("/dev/null", O_WRONLY);
    if (saved >= 0 && null >= 0) dup2(null, 2);
    bool ok = woff2::ConvertTTFToWOFF2(ttf.data(), ttf.size(), out->data(), &n, p);
    if (saved >= 0) dup2(saved, 2), close(saved);
    if (null >= 0) close(null);
    if (!ok) return fail(error, "WOFF2 packing failed");
    out->resize(n);
    return true;
}

bool from_woff2(const uint8_t* d, size_t n, std::vector<uint8_t>* out, std::string* error) {
    size_t size = woff2::ComputeWOFF2FinalSize(d, n);
    if (size == 0 || size > max_set_bytes) return fail(error, "not a sound WOFF2 file");
    out->resize(size);
    woff2::WOFF2MemoryOut mem(out->data(), size);
    if (!woff2::ConvertWOFF2ToTTF(d, n, &mem)) return fail(error, "the WOFF2 file does not unpack");
    out->resize(mem.Size());
    return true;
}

}  // namespace sfnt
}  // namespace formats
