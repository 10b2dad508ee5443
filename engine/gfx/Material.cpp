/*
 * Implements the lookups of a material, which keeps one hash map per kind of value, keyed by
 * property id. Getters return a copy or a default and never insert, so reading leaves the maps
 * unchanged.
 */
#include "engine/gfx/Material.h"

namespace Engine::Gfx {

namespace {
const int kMainTex = Shader::PropertyToID("_MainTex");

// The fallback's type follows from the map alone, which lets callers pass nullptr or {}.
template <class Map>
auto Lookup(const Map& map, int id, typename Map::mapped_type fallback) {
    auto it = map.find(id);
    return it == map.end() ? fallback : it->second;
}
}  // namespace

// The name is taken once; setShader does not update it. Without a shader it stays empty.
Material::Material(ShaderPtr shader) : shader_(std::move(shader)) {
    if (shader_) name = shader_->name();
}

float Material::GetFloat(int id) const { return Lookup(floats_, id, 0.0f); }
int Material::GetInt(int id) const { return Lookup(ints_, id, 0); }
Vector4 Material::GetVector(int id) const { return Lookup(vectors_, id, Vector4{}); }
TexturePtr Material::GetTexture(int id) const { return Lookup(textures_, id, nullptr); }

TexturePtr Material::mainTexture() const { return GetTexture(kMainTex); }
void Material::setMainTexture(TexturePtr texture) { SetTexture(kMainTex, std::move(texture)); }

// Stored as vectors, so GetVectorArray reads the colours back.
void Material::SetColorArray(int id, const std::vector<Color>& values) {
    std::vector<Vector4> v;
    v.reserve(values.size());
    for (const Color& c : values) v.push_back(c.ToVector4());
    SetVectorArray(id, std::move(v));
}

std::vector<Vector4> Material::GetVectorArray(int id) const { return Lookup(vectorArrays_, id, {}); }
std::vector<Matrix4x4> Material::GetMatrixArray(int id) const { return Lookup(matrixArrays_, id, {}); }

bool Material::TryGetMatrix(int id, std::size_t index, Matrix4x4& out) const {
    auto it = matrixArrays_.find(id);
    // On false, `out` keeps its old value.
    if (it == matrixArrays_.end() || index >= it->second.size()) return false;
    out = it->second[index];
    return true;
}

bool Material::TryGetVector(int id, std::size_t index, Vector4& out) const {
    auto it = vectorArrays_.find(id);
    if (it == vectorArrays_.end() || index >= it->second.size()) return false;
    out = it->second[index];
    return true;
}

bool Material::HasProperty(int id) const {
    // Tests for the key, not the value, so a texture set to null counts.
    return floats_.count(id) || ints_.count(id) || vectors_.count(id) || textures_.count(id) ||
           vectorArrays_.count(id) || matrixArrays_.count(id);
}

void Material::DisableKeyword(std::string_view keyword) {
    // Finds first because the set can search by string_view without building a string.
    auto it = keywords_.find(keyword);
    if (it != keywords_.end()) keywords_.erase(it);
}

bool Material::IsKeywordEnabled(std::string_view keyword) const { return keywords_.find(keyword) != keywords_.end(); }

}  // namespace Engine::Gfx
