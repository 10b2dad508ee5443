#pragma once
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/Export.h"
#include "engine/gfx/Shader.h"

namespace Engine::Gfx {

enum class HideFlags { None, HideAndDontSave };

// A shader with named property values: floats, ints, vectors (colours are vectors), textures,
// vector and matrix arrays, and keywords. Every setter and getter takes a name or an id from
// Shader::PropertyToID; a missing value reads as 0, the zero vector, null or an empty array.
// Kernels read a material from worker threads while a pass draws: do not change it meanwhile.
class VORN_ENGINE_API Material {
public:
    explicit Material(ShaderPtr shader);
    Material(const Material& other) = default;
    Material& operator=(const Material& other) = default;

    std::string name;
    HideFlags hideFlags = HideFlags::None;

    const ShaderPtr& shader() const { return shader_; }
    void setShader(ShaderPtr shader) { shader_ = std::move(shader); }
    int passCount() const { return shader_ ? shader_->passCount() : 0; }

    void SetFloat(int id, float value) { floats_[id] = value; }
    void SetFloat(std::string_view n, float value) { SetFloat(Shader::PropertyToID(n), value); }
    float GetFloat(int id) const;
    float GetFloat(std::string_view n) const { return GetFloat(Shader::PropertyToID(n)); }
    bool HasFloat(int id) const { return floats_.count(id) != 0; }

    void SetInt(int id, int value) { ints_[id] = value; }
    void SetInt(std::string_view n, int value) { SetInt(Shader::PropertyToID(n), value); }
    int GetInt(int id) const;
    int GetInt(std::string_view n) const { return GetInt(Shader::PropertyToID(n)); }
    bool HasInt(int id) const { return ints_.count(id) != 0; }

    void SetVector(int id, Vector4 value) { vectors_[id] = value; }
    void SetVector(std::string_view n, Vector4 value) { SetVector(Shader::PropertyToID(n), value); }
    Vector4 GetVector(int id) const;
    Vector4 GetVector(std::string_view n) const { return GetVector(Shader::PropertyToID(n)); }
    bool HasVector(int id) const { return vectors_.count(id) != 0; }

    void SetColor(int id, Color value) { SetVector(id, value.ToVector4()); }
    void SetColor(std::string_view n, Color value) { SetColor(Shader::PropertyToID(n), value); }
    Color GetColor(int id) const { return Color(GetVector(id)); }
    Color GetColor(std::string_view n) const { return GetColor(Shader::PropertyToID(n)); }

    void SetTexture(int id, TexturePtr texture) { textures_[id] = std::move(texture); }
    void SetTexture(std::string_view n, TexturePtr texture) { SetTexture(Shader::PropertyToID(n), std::move(texture)); }
    TexturePtr GetTexture(int id) const;
    TexturePtr GetTexture(std::string_view n) const { return GetTexture(Shader::PropertyToID(n)); }
    // True when a texture (possibly null) was set under id.
    bool HasTexture(int id) const { return textures_.count(id) != 0; }

    // "_MainTex".
    TexturePtr mainTexture() const;
    void setMainTexture(TexturePtr texture);

    void SetVectorArray(int id, std::vector<Vector4> values) { vectorArrays_[id] = std::move(values); }
    void SetVectorArray(std::string_view n, std::vector<Vector4> values) {
        SetVectorArray(Shader::PropertyToID(n), std::move(values));
    }
    void SetColorArray(int id, const std::vector<Color>& values);
    void SetColorArray(std::string_view n, const std::vector<Color>& values) {
        SetColorArray(Shader::PropertyToID(n), values);
    }
    std::vector<Vector4> GetVectorArray(int id) const;
    std::vector<Vector4> GetVectorArray(std::string_view n) const { return GetVectorArray(Shader::PropertyToID(n)); }

    void SetMatrixArray(int id, std::vector<Matrix4x4> values) { matrixArrays_[id] = std::move(values); }
    void SetMatrixArray(std::string_view n, std::vector<Matrix4x4> values) {
        SetMatrixArray(Shader::PropertyToID(n), std::move(values));
    }
    std::vector<Matrix4x4> GetMatrixArray(int id) const;
    std::vector<Matrix4x4> GetMatrixArray(std::string_view n) const { return GetMatrixArray(Shader::PropertyToID(n)); }
    // Reads one element without copying the array; false when absent or out of range.
    bool TryGetMatrix(int id, std::size_t index, Matrix4x4& out) const;
    bool TryGetVector(int id, std::size_t index, Vector4& out) const;

    // A value of any kind under id.
    bool HasProperty(int id) const;
    bool HasProperty(std::string_view n) const { return HasProperty(Shader::PropertyToID(n)); }

    void EnableKeyword(std::string_view keyword) { keywords_.insert(std::string(keyword)); }
    void DisableKeyword(std::string_view keyword);
    bool IsKeywordEnabled(std::string_view keyword) const;
    std::vector<std::string> shaderKeywords() const { return {keywords_.begin(), keywords_.end()}; }

private:
    ShaderPtr shader_;
    std::unordered_map<int, float> floats_;
    std::unordered_map<int, int> ints_;
    std::unordered_map<int, Vector4> vectors_;
    std::unordered_map<int, TexturePtr> textures_;
    std::unordered_map<int, std::vector<Vector4>> vectorArrays_;
    std::unordered_map<int, std::vector<Matrix4x4>> matrixArrays_;
    std::set<std::string, std::less<>> keywords_;
};

using MaterialPtr = std::shared_ptr<Material>;

}  // namespace Engine::Gfx
