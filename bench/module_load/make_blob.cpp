// Writes N pseudo-random bytes (fixed seed) to a file: make_blob PATH N
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_blob PATH BYTES\n");
        return 2;
    }
    unsigned long long total = std::strtoull(argv[2], nullptr, 10);
    std::FILE* f = std::fopen(argv[1], "wb");
    if (!f) {
        std::perror(argv[1]);
        return 1;
    }
    std::mt19937_64 rng(20270101);
    std::vector<uint64_t> chunk(1 << 17);
    unsigned long long left = total;
    while (left > 0) {
        for (auto& w : chunk) w = rng();
        size_t n = left < chunk.size() * 8 ? static_cast<size_t>(left) : chunk.size() * 8;
        if (std::fwrite(chunk.data(), 1, n, f) != n) {
            std::perror(argv[1]);
            std::fclose(f);
            return 1;
        }
        left -= n;
    }
    return std::fclose(f) == 0 ? 0 : 1;
}
