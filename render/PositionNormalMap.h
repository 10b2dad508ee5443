#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "engine/core/Export.h"
#include "engine/core/Math.h"

namespace VornSys::SmoothNormals {

// Position -> sum of the normals of every vertex at that position, each sum taken in vertex order.
// Positions are one key only when all three coordinates are equal as floats (0 and -0 are one
// key; NaN matches NaN, so every position has its entry). Built in parallel as one flat
// open-addressing table split into hash ranges, each range filled by one job in vertex order, so
// the sums do not depend on the thread count. Every vertex keeps the entry of its position:
// reading a vertex's sum needs no hashing.
class VORN_SYS_API PositionNormalMap {
public:
    // One normal per position (std::invalid_argument otherwise); neither span is kept.
    PositionNormalMap(std::span<const Engine::Vector3> positions, std::span<const Engine::Vector3> normals);

    // Number of distinct positions.
    std::size_t Count() const { return count_; }
    // The summed normal at the position of vertex `vertex` (below the vertex count).
    Engine::Vector3 SumAt(std::size_t vertex) const {
        const Sum& s = sums_[entryOf_[vertex]];
        return {s.x, s.y, s.z};
    }

private:
    struct Sum {
        float x, y, z;
    };
    std::size_t count_ = 0;
    std::unique_ptr<std::uint32_t[]> entryOf_;  // per vertex
    std::unique_ptr<Sum[]> sums_;               // per entry; a hash range's entries are contiguous
};

}  // namespace VornSys::SmoothNormals
