// The bare input and output of a converter: glyphed_bench_copy IN OUT SIZE
// reads IN whole into a buffer sized from the file, copies it into SIZE
// bytes (over and over where SIZE is larger) and writes those to OUT. No
// converter that reads IN and writes SIZE bytes can do less.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    int in = open(argv[1], O_RDONLY);
    struct stat st;
    if (in < 0 || fstat(in, &st) != 0 || st.st_size <= 0) return 1;
    size_t n = size_t(st.st_size), size = std::strtoul(argv[3], nullptr, 10);
    std::unique_ptr<char[]> bytes(new char[n]), out(new char[size]);
    for (size_t at = 0; at < n;) {
        ssize_t k = read(in, bytes.get() + at, n - at);
        if (k <= 0) return 1;
        at += size_t(k);
    }
    for (size_t at = 0; at < size; at += n) std::memcpy(out.get() + at, bytes.get(), std::min(n, size - at));
    int fd = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0644);
    for (size_t at = 0; fd >= 0 && at < size;) {
        ssize_t k = write(fd, out.get() + at, size - at);
        if (k <= 0) return 1;
        at += size_t(k);
    }
    return fd >= 0 && close(fd) == 0 ? 0 : 1;
}
