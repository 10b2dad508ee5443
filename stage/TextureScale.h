#pragma once
#include <mutex>
#include <vector>

#include "engine/core/Export.h"
#include "engine/gfx/GfxTypes.h"
#include "engine/gfx/Texture2D.h"

namespace TextureTools {

// Resizes a readable 2D texture in place on the CPU, by nearest sampling (Point) or bilinear
// filtering (Bilinear). The result rows are split into one slice per processor (at most one per
// row); threads compute all slices but the last, which the calling thread computes. The result
// does not depend on the number of slices.
//
// All state is process-wide: one resize at a time (a call while one runs throws
// std::logic_error). The call's pixel buffers are freed when it returns or throws. Main thread, since the texture is read and written. A non-readable texture
// throws std::logic_error and a size outside 1..kMaxTextureSize std::invalid_argument, both before
// anything changes. Bilinear on a source one pixel wide or high repeats its edge.
class VORN_SYS_API TextureScale {
public:
    // Result rows [Start, End) of one worker.
    class ThreadData {
    public:
        ThreadData() = default;
        ThreadData(int start, int end) : Start(start), End(end) {}
        int Start = 0;
        int End = 0;
    };

    static void Point(Engine::Gfx::Texture2D& tex, int newWidth, int newHeight);
    static void Bilinear(Engine::Gfx::Texture2D& tex, int newWidth, int newHeight);

    // Row workers over the state a running resize prepared; the range must lie within the
    // result's rows (std::out_of_range, also when no resize is running).
    static void PointScale(const ThreadData& obj);
    static void BilinearScale(const ThreadData& obj);

    // The row slices of a resize to newHeight rows with this many processors: the last one is the
    // calling thread's and takes the remainder.
    static std::vector<ThreadData> Slices(int processorCount, int newHeight);
    // The processor count the slicing uses; 0 (the default) means the machine's.
    static void SetProcessorCount(int count);
    static int ProcessorCount();

private:
    static void ThreadedScale(Engine::Gfx::Texture2D& tex, int newWidth, int newHeight, bool useBilinear);
    static void CheckRange(const ThreadData& obj);
    static void Finished();

    static std::vector<Engine::Gfx::Color> _texColors;
    static std::vector<Engine::Gfx::Color> _newColors;
    static int _w;
    static int _h;
    static int _w2;
    static float _ratioX;
    static float _ratioY;
    static int _finishCount;
    static std::mutex _mutex;
};

}  // namespace TextureTools
