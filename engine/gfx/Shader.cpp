#include "engine/gfx/Shader.h"

#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <unordered_map>

#include "engine/gfx/Jobs.h"
#include "engine/gfx/Material.h"

namespace Engine::Gfx {

namespace {

struct PropertyTable {
    std::mutex mutex;
    std::unordered_map<std::string, int> ids;
    std::vector<std::string> names;
};

PropertyTable& Properties() {
    static PropertyTable t;
    return t;
}

struct ShaderTable {
    std::mutex mutex;
    std::map<std::string, ShaderPtr, std::less<>> shaders;
};

ShaderTable& Shaders() {
    static ShaderTable t;
    return t;
}

struct Globals {
    std::mutex mutex;
    std::unordered_map<int, TexturePtr> textures;
    std::unordered_map<int, float> floats;
    std::unordered_map<int, Vector4> vectors;
};

Globals& TheGlobals() {
    static Globals g;
    return g;
}

const int kMainTex = Shader::PropertyToID("_MainTex");

}  // namespace

Shader::Shader(std::string name, std::vector<Pass> passes) : name_(std::move(name)), passes_(std::move(passes)) {}

const Shader::Pass& Shader::GetPass(int index) const {
    if (index < 0 || index >= passCount())
        throw std::out_of_range("shader '" + name_ + "' has no pass " + std::to_string(index));
    return passes_[static_cast<size_t>(index)];
}

int Shader::FindPass(std::string_view passName) const {
    for (size_t i = 0; i < passes_.size(); ++i)
        if (passes_[i].name == passName) return static_cast<int>(i);
    return -1;
}

int Shader::PropertyToID(std::string_view propertyName) {
    PropertyTable& t = Properties();
    std::lock_guard lock(t.mutex);
    auto [it, added] = t.ids.try_emplace(std::string(propertyName), static_cast<int>(t.names.size()));
    if (added) t.names.emplace_back(propertyName);
    return it->second;
}

std::string Shader::PropertyName(int id) {
    PropertyTable& t = Properties();
    std::lock_guard lock(t.mutex);
    if (id < 0 || static_cast<size_t>(id) >= t.names.size()) return {};
    return t.names[static_cast<size_t>(id)];
}

void Shader::Register(std::shared_ptr<Shader> shader) {
    if (!shader) throw std::invalid_argument("Shader::Register: null shader");
    ShaderTable& t = Shaders();
    std::lock_guard lock(t.mutex);
    t.shaders[shader->name()] = std::move(shader);
}

void Shader::Unregister(std::string_view shaderName) {
    ShaderTable& t = Shaders();
    std::lock_guard lock(t.mutex);
    auto it = t.shaders.find(shaderName);
    if (it != t.shaders.end()) t.shaders.erase(it);
}

std::shared_ptr<Shader> Shader::Find(std::string_view shaderName) {
    ShaderTable& t = Shaders();
    std::lock_guard lock(t.mutex);
    auto it = t.shaders.find(shaderName);
    return it == t.shaders.end() ? nullptr : it->second;
}

void Shader::SetGlobalTexture(int id, TexturePtr texture) {
    Globals& g = TheGlobals();
    std::lock_guard lock(g.mutex);
    g.textures[id] = std::move(texture);
}
void Shader::SetGlobalTexture(std::string_view n, TexturePtr texture) { SetGlobalTexture(PropertyToID(n), std::move(texture)); }

TexturePtr Shader::GetGlobalTexture(int id) {
    Globals& g = TheGlobals();
    std::lock_guard lock(g.mutex);
    auto it = g.textures.find(id);
    return it == g.textures.end() ? nullptr : it->second;
}

bool Shader::HasGlobalTexture(int id) {
    Globals& g = TheGlobals();
    std::lock_guard lock(g.mutex);
    return g.textures.count(id) != 0;
}

void Shader::SetGlobalFloat(int id, float value) {
    Globals& g = TheGlobals();
    std::lock_guard lock(g.mutex);
    g.floats[id] = value;
}
void Shader::SetGlobalFloat(std::string_view n, float value) { SetGlobalFloat(PropertyToID(n), value); }

float Shader::GetGlobalFloat(int id) {
    Globals& g = TheGlobals();
    std::lock_guard lock(g.mutex);
    auto it = g.floats.find(id);
    return it == g.floats.end() ? 0.0f : it->second;
}

void Shader::SetGlobalVector(int id, Vector4 value) {
    Globals& g = TheGlobals();
    std::lock_guard lock(g.mutex);
    g.vectors[id] = value;
}
void Shader::SetGlobalVector(std::string_view n, Vector4 value) { SetGlobalVector(PropertyToID(n), value); }

Vector4 Shader::GetGlobalVector(int id) {
    Globals& g = TheGlobals();
    std::lock_guard lock(g.mutex);
    auto it = g.vectors.find(id);
    return it == g.vectors.end() ? Vector4{} : it->second;
}

void Shader::ClearGlobals() {
    Globals& g = TheGlobals();
    std::lock_guard lock(g.mutex);
    g.textures.clear();
    g.floats.clear();
    g.vectors.clear();
}

// PassContext.

PassContext::PassContext(const Material& material, RenderTexture& destination, int passIndex)
    : material_(material), destination_(destination), passIndex_(passIndex) {}

TexturePtr PassContext::source() const { return GetTexture(kMainTex); }

TexturePtr PassContext::GetTexture(int id) const {
    if (material_.HasTexture(id)) return material_.GetTexture(id);
    return Shader::GetGlobalTexture(id);
}

float PassContext::GetFloat(int id) const {
    return material_.HasFloat(id) ? material_.GetFloat(id) : Shader::GetGlobalFloat(id);
}

int PassContext::GetInt(int id) const { return material_.GetInt(id); }

Vector4 PassContext::GetVector(int id) const {
    return material_.HasVector(id) ? material_.GetVector(id) : Shader::GetGlobalVector(id);
}

bool PassContext::IsKeywordEnabled(std::string_view keyword) const { return material_.IsKeywordEnabled(keyword); }

void PassContext::DrawPixels(const PixelFn& fn) const {
    const int w = destination_.width();
    const int h = destination_.height();
    const StorageRule rule = destination_.storageRule();
    std::vector<Color> out(static_cast<size_t>(w) * static_cast<size_t>(h));
    const float invW = 1.0f / static_cast<float>(w);
    const float invH = 1.0f / static_cast<float>(h);
    JobSystem::ParallelFor(0, h, 1, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const float v = (static_cast<float>(y) + 0.5f) * invH;
            Color* row = out.data() + static_cast<size_t>(y) * w;
            for (int x = 0; x < w; ++x) row[x] = rule.Apply(fn(x, y, (static_cast<float>(x) + 0.5f) * invW, v));
        }
    });
    destination_.CommitRendered(std::move(out));
}

}  // namespace Engine::Gfx
