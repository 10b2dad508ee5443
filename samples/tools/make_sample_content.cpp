// Stages the sample package's source folder: copies the committed content, draws a few tiny PNG
// pictures and writes the metadata image the sample module needs.
//   make_sample_content <content folder> <staging folder> <metadata image file>
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "engine/modules/MetadataImage.h"

namespace fs = std::filesystem;

namespace {

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 3; i >= 0; --i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void Chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    PutU32(out, static_cast<uint32_t>(data.size()));
    std::vector<uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    PutU32(out, static_cast<uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}

// An RGBA picture from a pixel function.
template <typename F>
std::vector<uint8_t> Png(uint32_t w, uint32_t h, F pixel) {
    std::vector<uint8_t> raw;
    for (uint32_t y = 0; y < h; ++y) {
        raw.push_back(0);  // filter: none
        for (uint32_t x = 0; x < w; ++x) {
            uint32_t rgba = pixel(x, y);
            for (int i = 3; i >= 0; --i) raw.push_back(static_cast<uint8_t>(rgba >> (8 * i)));
        }
    }
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> z(size);
    if (compress2(z.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK) throw std::runtime_error("zlib");
    z.resize(size);
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<uint8_t> ihdr;
    PutU32(ihdr, w);
    PutU32(ihdr, h);
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
    Chunk(out, "IHDR", ihdr);
    Chunk(out, "IDAT", z);
    Chunk(out, "IEND", {});
    return out;
}

void Write(const fs::path& path, const std::vector<uint8_t>& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: make_sample_content <content> <staging> <metadata image>\n";
        return 1;
    }
    try {
        fs::path content = argv[1], staging = argv[2], metadata = argv[3];
        fs::remove_all(staging);
        fs::create_directories(staging);
        fs::copy(content, staging, fs::copy_options::recursive);
        Write(staging / "Pictures/dot_red.png", Png(4, 4, [](uint32_t, uint32_t) { return 0xE0303AFFu; }));
        Write(staging / "Pictures/dot_green.png", Png(4, 4, [](uint32_t, uint32_t) { return 0x30C060FFu; }));
        Write(staging / "Pictures/backdrop.png", Png(16, 8, [](uint32_t x, uint32_t y) {
                  uint32_t v = 40 + 12 * y + ((x / 4) % 2) * 20;
                  return (v << 24) | (v << 16) | ((v + 60) << 8) | 0xFFu;
              }));
        Write(metadata, Engine::Modules::MetadataImage::Write({"vorn_host_post", "vorn_host_focus"}));
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "make_sample_content: " << e.what() << "\n";
        return 1;
    }
}
