#pragma once
#include <algorithm>
#include <string>
#include <type_traits>

#include "engine/core/Export.h"
#include "engine/gfx/GfxTypes.h"
#include "engine/gfx/Texture.h"

namespace Engine::Gfx {

// A setting of a volume component: a value and an override flag (off at first; only overridden
// parameters take part in blending). Clamped kinds keep their value within bounds on every set.
class VORN_ENGINE_API VolumeParameter {
public:
    virtual ~VolumeParameter();
    bool overrideState = false;
    // Editor display text; no effect on values.
    std::string header;
    std::string tooltip;

    // Copies the value (not the flag) from a parameter of the same kind.
    virtual void CopyValueFrom(const VolumeParameter& other) = 0;
    // value = blend of this value towards other's by t in [0, 1].
    virtual void Interp(const VolumeParameter& other, float t) = 0;
};

template <class T>
class VolumeParameterOf : public VolumeParameter {
public:
    explicit VolumeParameterOf(T value = T{}, bool overrideState_ = false) : value_(std::move(value)) {
        overrideState = overrideState_;
    }
    const T& value() const { return value_; }
    void setValue(T v) { value_ = Constrain(std::move(v)); }
    // Sets the value and the override flag.
    void Override(T v) {
        overrideState = true;
        setValue(std::move(v));
    }
    void CopyValueFrom(const VolumeParameter& other) override {
        value_ = static_cast<const VolumeParameterOf&>(other).value_;
    }
    void Interp(const VolumeParameter& other, float t) override {
        setValue(Blend(value_, static_cast<const VolumeParameterOf&>(other).value_, t));
    }

protected:
    virtual T Constrain(T v) const { return v; }
    // Values that cannot be blended switch to the target as soon as it has any weight.
    virtual T Blend(const T& from, const T& to, float t) const { return t > 0.0f ? to : from; }

private:
    T value_;
};

class FloatParameter : public VolumeParameterOf<float> {
public:
    explicit FloatParameter(float value, bool overrideState_ = false) : VolumeParameterOf(value, overrideState_) {}

protected:
    float Blend(const float& from, const float& to, float t) const override { return from + (to - from) * t; }
};

class MinFloatParameter : public FloatParameter {
public:
    MinFloatParameter(float value, float min, bool overrideState_ = false) : FloatParameter(value, overrideState_), min(min) {
        setValue(value);
    }
    const float min;

protected:
    float Constrain(float v) const override { return v >= min ? v : min; }
};

class ClampedFloatParameter : public FloatParameter {
public:
    ClampedFloatParameter(float value, float min, float max, bool overrideState_ = false)
        : FloatParameter(value, overrideState_), min(min), max(max) {
        setValue(value);
    }
    const float min, max;

protected:
    // NaN is not within the bounds: it becomes the minimum.
    float Constrain(float v) const override { return v >= min ? std::min(v, max) : min; }
};

class IntParameter : public VolumeParameterOf<int> {
public:
    explicit IntParameter(int value, bool overrideState_ = false) : VolumeParameterOf(value, overrideState_) {}

protected:
    // Truncates toward zero; both ends are ints, so the blend stays in int range.
    int Blend(const int& from, const int& to, float t) const override {
        if (!(t > 0.0f)) return from;  // NaN included
        if (t >= 1.0f) return to;
        double v = static_cast<double>(from) + (static_cast<double>(to) - from) * static_cast<double>(t);
        return static_cast<int>(v);
    }
};

class ClampedIntParameter : public IntParameter {
public:
    ClampedIntParameter(int value, int min, int max, bool overrideState_ = false)
        : IntParameter(value, overrideState_), min(min), max(max) {
        setValue(value);
    }
    const int min, max;

protected:
    int Constrain(int v) const override { return std::clamp(v, min, max); }
};

class BoolParameter : public VolumeParameterOf<bool> {
public:
    explicit BoolParameter(bool value, bool overrideState_ = false) : VolumeParameterOf(value, overrideState_) {}
};

class ColorParameter : public VolumeParameterOf<Color> {
public:
    explicit ColorParameter(Color value, bool hdr = false, bool showAlpha = true, bool showEyeDropper = true,
                            bool overrideState_ = false)
        : VolumeParameterOf(value, overrideState_), hdr(hdr), showAlpha(showAlpha), showEyeDropper(showEyeDropper) {}
    const bool hdr, showAlpha, showEyeDropper;

protected:
    Color Blend(const Color& from, const Color& to, float t) const override { return Color::LerpUnclamped(from, to, t); }
};

class TextureParameter : public VolumeParameterOf<TexturePtr> {
public:
    explicit TextureParameter(TexturePtr value = nullptr, bool overrideState_ = false)
        : VolumeParameterOf(std::move(value), overrideState_) {}
};

template <class E>
class EnumParameter : public VolumeParameterOf<E> {
    static_assert(std::is_enum_v<E>);

public:
    explicit EnumParameter(E value, bool overrideState_ = false) : VolumeParameterOf<E>(value, overrideState_) {}
};

}  // namespace Engine::Gfx
