/*
 * Resamples a texture's pixels on the CPU and writes the result back into the same texture. Both
 * filters go through ThreadedScale, which copies the source out, fills the shared sizes and
 * ratios, runs one row worker per slice, waits for them and hands the result over. Workers read
 * that static state without a lock, so it must be complete before the first thread starts and stay
 * unchanged until the last is done. The finish count, which the workers all write, goes through
 * the mutex.
 */
#include "stage/TextureScale.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace TextureTools {

using Engine::Gfx::Color;

std::vector<Color> TextureScale::_texColors;
// Result pixels, _w2 per row. Workers write disjoint rows, so no lock is needed.
std::vector<Color> TextureScale::_newColors;
int TextureScale::_w = 0;
int TextureScale::_h = 0;
int TextureScale::_w2 = 0;
float TextureScale::_ratioX = 0;
float TextureScale::_ratioY = 0;
int TextureScale::_finishCount = 0;
std::mutex TextureScale::_mutex;

namespace {

std::atomic<int> processorOverride{0};
std::atomic<bool> running{false};

struct RunGuard {
    RunGuard() {
        // Testing and setting in one step lets just one of two simultaneous calls through. When
        // this throws, the destructor does not run, so the running call's flag stays set.
        if (running.exchange(true)) throw std::logic_error("TextureScale: a resize is already running");
    }
    ~RunGuard() { running.store(false); }
    RunGuard(const RunGuard&) = delete;
    RunGuard& operator=(const RunGuard&) = delete;
};

}  // namespace

void TextureScale::Point(Engine::Gfx::Texture2D& tex, int newWidth, int newHeight) {
    ThreadedScale(tex, newWidth, newHeight, false);
}

void TextureScale::Bilinear(Engine::Gfx::Texture2D& tex, int newWidth, int newHeight) {
    ThreadedScale(tex, newWidth, newHeight, true);
}

void TextureScale::SetProcessorCount(int count) { processorOverride.store(std::max(count, 0)); }

int TextureScale::ProcessorCount() {
    if (int forced = processorOverride.load(); forced > 0) return forced;
    // The library may answer 0 when it cannot tell; one processor is assumed then.
    unsigned machine = std::thread::hardware_concurrency();
    return machine == 0 ? 1 : static_cast<int>(std::min<unsigned>(machine, 4096));
}

std::vector<TextureScale::ThreadData> TextureScale::Slices(int processorCount, int newHeight) {
    if (newHeight <= 0) return {};
    // No more slices than rows, so none is empty: 8 processors and 3 rows give 3 slices of one
    // row.
    int cores = std::min(std::max(processorCount, 1), newHeight);
    if (cores < 2) return {ThreadData(0, newHeight)};
    int slice = newHeight / cores;
    std::vector<ThreadData> slices;
    slices.reserve(static_cast<size_t>(cores));
    for (int i = 0; i < cores - 1; ++i) slices.emplace_back(i * slice, (i + 1) * slice);
    // 10 rows on 4 processors: slice is 2, giving [0,2), [2,4), [4,6) and here [6,10).
    slices.emplace_back((cores - 1) * slice, newHeight);
    return slices;
}

void TextureScale::ThreadedScale(Engine::Gfx::Texture2D& tex, int newWidth, int newHeight, bool useBilinear) {
    RunGuard guard;
    // The source and result copies are as large as the pictures (up to 128 MB each): give the
    // memory back when the call ends, however it ends.
    struct ReleaseBuffers {
        // Swapping with an empty vector gives the memory back, while clear() would keep the
        // capacity. Declared after guard, this runs before the running flag drops, so it cannot
        // hit the next call's buffers.
        ~ReleaseBuffers() {
            std::vector<Color>().swap(_texColors);
            std::vector<Color>().swap(_newColors);
        }
    } release;
    Engine::Gfx::Texture::CheckSizeForDescriptor(newWidth, newHeight);
    if (!tex.isReadable()) throw std::logic_error("TextureScale: the texture is not readable");

    const int width = tex.width();
    const int height = tex.height();
    _texColors = tex.GetPixels();
    _newColors.assign(static_cast<size_t>(newWidth) * static_cast<size_t>(newHeight), Color{});
    if (useBilinear) {
        // A source one pixel wide or high has ratio 0 there: every sample sits on its only column or row.
        _ratioX = width > 1 ? 1.0f / (static_cast<float>(newWidth) / static_cast<float>(width - 1)) : 0.0f;
        // The height - 1 steps between source rows are spread over the result: 5 rows to 8 gives
        // 0.5, so result row 7 samples at 3.5.
        _ratioY = height > 1 ? 1.0f / (static_cast<float>(newHeight) / static_cast<float>(height - 1)) : 0.0f;
    } else {
        _ratioX = static_cast<float>(width) / static_cast<float>(newWidth);
        _ratioY = static_cast<float>(height) / static_cast<float>(newHeight);
    }
    _w = width;
    _h = height;
    _w2 = newWidth;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _finishCount = 0;
    }

    auto worker = useBilinear ? &TextureScale::BilinearScale : &TextureScale::PointScale;
    const std::vector<ThreadData> slices = Slices(ProcessorCount(), newHeight);
    std::vector<std::thread> threads;
    threads.reserve(slices.size());
    // Every started thread is joined, also when this thread's own slice throws.
    struct Joiner {
        std::vector<std::thread>& threads;
        // Runs before release does, so no worker still uses the buffers when they are freed.
        ~Joiner() {
            for (std::thread& t : threads)
                if (t.joinable()) t.join();
        }
    } joiner{threads};
    for (size_t i = 0; i + 1 < slices.size(); ++i) {
        try {
            threads.emplace_back(worker, slices[i]);
        } catch (const std::system_error&) {
            worker(slices[i]);  // no thread to be had: the slice is computed here instead
        }
    }
    worker(slices.back());

    // A slice computed here after a failed thread start also counts itself through Finished, so
    // the total is still one per slice.
    const int expected = static_cast<int>(slices.size());
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(_mutex);
            if (_finishCount >= expected) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    for (std::thread& t : threads) t.join();

    // The texture is first changed here, after the workers are done; an exception before this
    // leaves it as it was.
    tex.Reinitialize(newWidth, newHeight);
    tex.SetPixels(_newColors);
    tex.Apply();
}

// The row count comes from the result buffer, so once the buffers are freed it is 0 and a worker
// called outside a resize throws.
void TextureScale::CheckRange(const ThreadData& obj) {
    size_t rows = _w2 > 0 ? _newColors.size() / static_cast<size_t>(_w2) : 0;
    if (obj.Start < 0 || obj.End < obj.Start || static_cast<size_t>(obj.End) > rows || _texColors.empty())
        throw std::out_of_range("TextureScale: rows outside the result");
}

void TextureScale::Finished() {
    std::lock_guard<std::mutex> lock(_mutex);
    ++_finishCount;
}

void TextureScale::BilinearScale(const ThreadData& obj) {
    CheckRange(obj);
    const size_t w = static_cast<size_t>(_w);
    // Float rounding may put a sample on the last row or column; its neighbour is then the edge.
    const int lastX = _w - 1;
    const int lastY = _h - 1;
    for (int y = obj.Start; y < obj.End; ++y) {
        float fy = static_cast<float>(y) * _ratioY;
        float yFloor = std::floor(fy);
        float ty = fy - yFloor;
        int yF = static_cast<int>(yFloor);
        // Offsets of the two source rows around fy: at 3.5 these are rows 3 and 4, blended half
        // and half by ty.
        size_t r1 = static_cast<size_t>(std::min(yF, lastY)) * w;
        size_t r2 = static_cast<size_t>(std::min(yF + 1, lastY)) * w;
        size_t ry = static_cast<size_t>(y) * static_cast<size_t>(_w2);
        for (int x = 0; x < _w2; ++x) {
            float fx = static_cast<float>(x) * _ratioX;
            float xFloor = std::floor(fx);
            float tx = fx - xFloor;
            int xF = static_cast<int>(xFloor);
            size_t x1 = static_cast<size_t>(std::min(xF, lastX));
            size_t x2 = static_cast<size_t>(std::min(xF + 1, lastX));
            Color top = Color::LerpUnclamped(_texColors[r1 + x1], _texColors[r1 + x2], tx);
            Color bottom = Color::LerpUnclamped(_texColors[r2 + x1], _texColors[r2 + x2], tx);
            _newColors[ry + static_cast<size_t>(x)] = Color::LerpUnclamped(top, bottom, ty);
        }
    }
    Finished();
}

void TextureScale::PointScale(const ThreadData& obj) {
    CheckRange(obj);
    const size_t last = _texColors.size() - 1;
    for (int y = obj.Start; y < obj.End; ++y) {
        // The row is truncated before the multiplication, so base is the start of a whole source
        // row. For 4x4 to 2x2 both ratios are 2: result (1,1) gets base 8 and index 10, which is
        // column 2 of row 2.
        float base = static_cast<float>(static_cast<int>(static_cast<float>(y) * _ratioY) * _w);
        size_t ry = static_cast<size_t>(y) * static_cast<size_t>(_w2);
        for (int x = 0; x < _w2; ++x) {
            // The float base loses precision on very large sources; never read past the end.
            auto index = static_cast<std::int64_t>(base + static_cast<float>(x) * _ratioX);
            _newColors[ry + static_cast<size_t>(x)] = _texColors[std::min(static_cast<size_t>(index), last)];
        }
    }
    Finished();
}

}  // namespace TextureTools
