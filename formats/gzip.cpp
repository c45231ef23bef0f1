// gzip through zlib: Debian ships its console fonts packed.
#include <zlib.h>

#include "internal.h"

namespace formats {

// Appends each inflated 64 KiB piece to out, which is cleared first; on failure out may still hold
// what was unpacked before the fault.
bool gunzip(const uint8_t* d, size_t n, std::vector<uint8_t>* out, std::string* error) {
    z_stream z{};
    // Adding 16 to the window bits makes zlib expect a gzip header and check its CRC trailer.
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) return fail(error, "out of memory unpacking gzip");
    out->clear();
    z.next_in = const_cast<Bytef*>(d);
    z.avail_in = uInt(n);
    uint8_t buf[65536];
    int rc;
    for (;;) {
        do {
            z.next_out = buf;
            z.avail_out = sizeof buf;
            rc = inflate(&z, Z_NO_FLUSH);
            // Input that ends early lands here too: with no bytes left inflate gives Z_BUF_ERROR,
            // reported below as a cut file.
            if (rc != Z_OK && rc != Z_STREAM_END) break;
            out->insert(out->end(), buf, buf + (sizeof buf - z.avail_out));
            // No font comes near this; a packed bomb stops here.
            if (out->size() > max_set_bytes / 2) rc = Z_MEM_ERROR;
        } while (rc == Z_OK);
        // Members one after the other are one file; zeros after the last pad it.
        if (rc != Z_STREAM_END || z.avail_in < 2 || z.next_in[0] != 0x1F || z.next_in[1] != 0x8B) break;
        // The reset keeps next_in and avail_in, so the next member is read from where this one
        // ended and its bytes follow in out.
        inflateReset(&z);
    }
    bool padding = true;
    for (uInt k = 0; rc == Z_STREAM_END && k < z.avail_in; k++) padding &= z.next_in[k] == 0;
    inflateEnd(&z);
    if (rc != Z_STREAM_END)
        return fail(error, rc == Z_MEM_ERROR ? "gzip file unpacks too large" : "bad or cut gzip file");
    if (!padding) return fail(error, "gzip file with other data after its end");
    return true;
}

bool gzip(const std::vector<uint8_t>& in, std::vector<uint8_t>* out) {
    z_stream z{};
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    // deflateBound's room lets the single Z_FINISH call below end the stream; the unused tail is
    // trimmed after it.
    out->resize(deflateBound(&z, uLong(in.size())) + 32);
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = uInt(in.size());
    z.next_out = out->data();
    z.avail_out = uInt(out->size());
    int rc = deflate(&z, Z_FINISH);
    out->resize(out->size() - z.avail_out);
    deflateEnd(&z);
    return rc == Z_STREAM_END;
}

}  // namespace formats
