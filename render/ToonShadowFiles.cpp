#include "render/ToonShadowFiles.h"

#include <fstream>
#include <stdexcept>

#include "engine/assets/SafeName.h"
#include "engine/core/Paths.h"
#include "render/ToonShadowTypes.h"

std::string LutTypeName(LutType type) {
    switch (type) {
        case LutType::Continuous: return "Continuous";
        case LutType::Discrete: return "Discrete";
    }
    return std::to_string(static_cast<int>(type));
}

void WriteDataFolderFile(const std::string& fileName, std::span<const std::uint8_t> bytes) {
    // The name comes from asset names: it must not reach outside the data folder.
    if (!Engine::Assets::IsSafeComponent(fileName))
        throw std::invalid_argument("not a safe file name: '" + fileName + "'");
    if (bytes.empty()) throw std::runtime_error("PNG encoding failed for " + fileName);
    const std::string path = Engine::Paths::DataPath() + "/" + fileName;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot open " + path);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) throw std::runtime_error("cannot write " + path);
}
