/*
 * Turns asset-derived names into files in the data folder. IsSafeFileName judges a name byte by
 * byte, and WriteDataFolderFile applies it before touching the disk. Failures leave as exceptions,
 * so a normal return means the stream reported no error up to and including the close.
 */
#include "render/ToonShadowFiles.h"

#include <climits>
#include <fstream>
#include <stdexcept>

#include "engine/core/Paths.h"
#include "render/ToonShadowTypes.h"

std::string LutTypeName(LutType type) {
    switch (type) {
        case LutType::Continuous: return "Continuous";
        case LutType::Discrete: return "Discrete";
    }
    return std::to_string(static_cast<int>(type));
}

bool IsSafeFileName(std::string_view name) {
    if (name.empty() || name.size() > NAME_MAX || name == "." || name == "..") return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        // Unsigned, because where char is signed every UTF-8 byte from 0x80 up would compare below
        // 0x20 and be refused.
        const auto c = static_cast<unsigned char>(name[i]);
        if (c < 0x20 || c == 0x7F || c == '/' || c == '\\') return false;
        // U+0080..U+009F, the C1 controls, in UTF-8.
        const auto next = i + 1 < name.size() ? static_cast<unsigned char>(name[i + 1]) : 0u;
        if (c == 0xC2 && next >= 0x80 && next <= 0x9F) return false;
    }
    return true;
}

void WriteDataFolderFile(const std::string& fileName, std::span<const std::uint8_t> bytes) {
    // The name comes from asset names: it must not reach outside the data folder.
    if (!IsSafeFileName(fileName))
        throw std::invalid_argument("not a safe file name: '" + fileName + "'");
    // Tested before the file is opened, so an empty image does not truncate an existing file.
    if (bytes.empty()) throw std::runtime_error("PNG encoding failed for " + fileName);
    const std::string path = Engine::Paths::DataPath() + "/" + fileName;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot open " + path);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes buffered bytes, so a late write failure shows in the state tested next.
    out.close();
    if (!out) throw std::runtime_error("cannot write " + path);
}
