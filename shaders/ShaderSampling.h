#pragma once
// Small sampling helpers shared by the stage's CPU shaders.
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/gfx/GfxTypes.h"
#include "engine/gfx/TexelStorage.h"

namespace VornShaders {

using Engine::Gfx::Color;
using Engine::Gfx::TexelView;
using Engine::Gfx::TexelCodec::Add;
using Engine::Gfx::TexelCodec::Lanes;
using Engine::Gfx::TexelCodec::Scale;
using Engine::Gfx::TexelCodec::ToColor;

inline float Max3(float a, float b, float c) { return std::max(a, std::max(b, c)); }

inline float Luminance(Color c) { return 0.2126729f * c.r + 0.7151522f * c.g + 0.072175f * c.b; }

// Keeps a channel finite and within [0, limit]; NaN becomes 0.
inline float Sanitize(float v, float limit) {
    if (!(v > 0.0f)) return 0.0f;
    return v < limit ? v : limit;
}

using Engine::Gfx::TapColumns;

// Bilinear taps of one source around each destination pixel: at the centre and at -d, +d, -2d
// and +2d along each axis (only the first three when narrow). Columns are worked out once per
// draw, rows once per destination row.
class OffsetTaps {
public:
    enum Offset { C, M, P, M2, P2 };
    struct Rows {
        TapColumns::RowTap r[5];
    };

    OffsetTaps(const TexelView& source, int destWidth, float dx, float dy, bool wide)
        : dy_(dy), count_(wide ? 5 : 3) {
        const float offsets[5] = {0.0f, -dx, dx, -(dx * 2.0f), dx * 2.0f};
        for (int i = 0; i < count_; ++i) columns_[i].Build(source, destWidth, offsets[i]);
    }
    Rows RowsAt(float v) const {
        Rows rows;
        rows.r[C] = columns_[C].RowAt(v);
        rows.r[M] = columns_[C].RowAt(v - dy_);
        rows.r[P] = columns_[C].RowAt(v + dy_);
        if (count_ == 5) {
            rows.r[M2] = columns_[C].RowAt(v - dy_ * 2.0f);
            rows.r[P2] = columns_[C].RowAt(v + dy_ * 2.0f);
        }
        return rows;
    }
    // The tap at column offset `column` and row offset `row` of pixel x.
    Color operator()(int x, const Rows& rows, Offset column, Offset row) const {
        return columns_[column].Sample(x, rows.r[row]);
    }
    const TapColumns& Columns(Offset column) const { return columns_[column]; }

private:
    TapColumns columns_[5];
    float dy_;
    int count_;
};

// One source row pair blended down by the row tap's weight, every column: what
// TexelView::Bilinear does first, shared by all the samples of a destination row.
template <Engine::Gfx::ChannelPrecision P>
void BlendRow(const Engine::Gfx::TapColumns::RowTap& r, const TexelView& source, Lanes* out) {
    using namespace Engine::Gfx::TexelCodec;
    for (int c = 0; c < source.width; ++c) {
        const std::size_t at = static_cast<std::size_t>(c) * source.stride;
        out[c] = Lerp(LoadLanes<P>(r.a + at), LoadLanes<P>(r.b + at), r.t);
    }
}

// Room for `lanes` lanes, one block per worker thread, kept for later draws (four floats a
// lane, aligned as operator new aligns).
inline Lanes* RowScratch(std::size_t lanes) {
    thread_local std::vector<float> scratch;
    if (scratch.size() < lanes * 4) scratch.resize(lanes * 4);
    return reinterpret_cast<Lanes*>(scratch.data());
}

// The rows of one destination row's taps, each already blended down its two source rows
// (what TexelView::Bilinear does first), so a tap is one blend across two entries.
template <Engine::Gfx::ChannelPrecision P>
class BlendedRows {
public:
    BlendedRows(const OffsetTaps& taps, const OffsetTaps::Rows& rows, int rowCount, const TexelView& source,
                Lanes* scratch)
        : taps_(taps), scratch_(scratch), width_(source.width) {
        for (int k = 0; k < rowCount; ++k)
            BlendRow<P>(rows.r[k], source, scratch + static_cast<std::size_t>(k) * static_cast<std::size_t>(width_));
    }
    [[gnu::always_inline]] Lanes operator()(int x, OffsetTaps::Offset column, OffsetTaps::Offset row) const {
        return taps_.Columns(column).SampleBlended(
            x, scratch_ + static_cast<std::size_t>(row) * static_cast<std::size_t>(width_));
    }

private:
    const OffsetTaps& taps_;
    const Lanes* scratch_;
    int width_;
};

// Dual-filter downsample: the centre four times and four diagonal taps (offset (d, d)), over 8.
template <class Taps>
[[gnu::always_inline]] inline Lanes DownsampleTaps(const Taps& t, int x) {
    using O = OffsetTaps;
    Lanes sum = Scale(t(x, O::C, O::C), 4.0f);
    sum = Add(sum, t(x, O::M, O::M));
    sum = Add(sum, t(x, O::P, O::P));
    sum = Add(sum, t(x, O::P, O::M));
    sum = Add(sum, t(x, O::M, O::P));
    return Scale(sum, 0.125f);
}

// Dual-filter upsample: four edge taps at twice the offset (weight 1) and four diagonal taps
// (weight 2), over 12.
template <class Taps>
[[gnu::always_inline]] inline Lanes UpsampleTaps(const Taps& t, int x) {
    using O = OffsetTaps;
    Lanes sum = t(x, O::M2, O::C);
    sum = Add(sum, t(x, O::P2, O::C));
    sum = Add(sum, t(x, O::C, O::M2));
    sum = Add(sum, t(x, O::C, O::P2));
    Lanes diag = t(x, O::M, O::P);
    diag = Add(diag, t(x, O::P, O::P));
    diag = Add(diag, t(x, O::P, O::M));
    diag = Add(diag, t(x, O::M, O::M));
    return Scale(Add(sum, Scale(diag, 2.0f)), 1.0f / 12.0f);
}

// Draws a dual-filter pass of `source` into the context's destination at tap distance (hx, hy).
template <class Context>
void DrawDualFilter(const Context& context, const TexelView& source, float hx, float hy, bool up) {
    if (!source.data) {
        context.DrawPixels([&source](int, int, float, float) { return source.empty; });
        return;
    }
    const OffsetTaps taps(source, context.destination().width(), hx, hy, up);
    const int rowCount = up ? 5 : 3;
    Engine::Gfx::TexelCodec::WithPrecision(source.precision, [&](auto precision) {
        constexpr Engine::Gfx::ChannelPrecision P = decltype(precision)::value;
        context.DrawRows([&](int, float v) {
            Lanes* scratch = RowScratch(static_cast<std::size_t>(rowCount) * static_cast<std::size_t>(source.width));
            const BlendedRows<P> rows(taps, taps.RowsAt(v), rowCount, source, scratch);
            return [rows, up](int x, float) { return ToColor(up ? UpsampleTaps(rows, x) : DownsampleTaps(rows, x)); };
        });
    });
}

// Half a source texel in UV, widened when the destination is smaller than half the source so
// that the taps still cover the source area a destination pixel stands for.
inline float HalfTexel(int sourceSize, int destSize) {
    const float ratio = static_cast<float>(sourceSize) / static_cast<float>(destSize);
    return 0.5f / static_cast<float>(sourceSize) * std::max(1.0f, ratio * 0.5f);
}

}  // namespace VornShaders
