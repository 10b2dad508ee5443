/*
 * Resolves shader properties and runs a pass's pixel work into a new block of texels. Property
 * names become ids in one process-wide table, and those ids key both the material's values and the
 * global ones. PassContext asks the material first and falls back to the globals for textures,
 * floats and vectors. Pixel output goes through RenderRows, which fills a separate block in
 * parallel bands and then hands it to the destination. The property table and the globals have a
 * mutex each, and no function here holds both at once.
 */
#include "engine/gfx/Shader.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <string>
#include <unordered_map>

#include "engine/gfx/Jobs.h"
#include "engine/gfx/Material.h"
#include "engine/gfx/NamedRegistry.h"

namespace Engine::Gfx {

namespace {

// An id is the index of its name in names, and ids maps the name back to it. Both change together
// under mutex and entries are never removed, which is what keeps an id valid for the whole
// process.
struct PropertyTable {
    std::mutex mutex;
    std::unordered_map<std::string, int> ids;
    std::vector<std::string> names;
};

// Built on the first call, so static initialisers such as kMainTex can use it whatever order they
// run in.
PropertyTable& Properties() {
    static PropertyTable t;
    return t;
}

NamedRegistry<Shader>& Shaders() {
    static NamedRegistry<Shader> registry;
    return registry;
}

// Global values by property id, one map per type: the same id can hold a texture, a float and a
// vector independently. The mutex covers all three maps.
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
    // The sign is tested before the cast to size_t, so the -1 that FindPass gives for an unknown
    // name ends in this exception too.
    if (index < 0 || index >= passCount())
        throw std::out_of_range("shader '" + name_ + "' has no pass " + std::to_string(index));
    return passes_[static_cast<size_t>(index)];
}

// Scans in pass order, so the first of several passes with the same name wins.
int Shader::FindPass(std::string_view passName) const {
    for (size_t i = 0; i < passes_.size(); ++i)
        if (passes_[i].name == passName) return static_cast<int>(i);
    return -1;
}

int Shader::PropertyToID(std::string_view propertyName) {
    PropertyTable& t = Properties();
    std::lock_guard lock(t.mutex);
    // The candidate id is the current count of names: the first name gets 0, the second 1. For a
    // known name try_emplace leaves the old id in place and nothing is appended.
    auto [it, added] = t.ids.try_emplace(std::string(propertyName), static_cast<int>(t.names.size()));
    if (added) t.names.emplace_back(propertyName);
    return it->second;
}

// Returns a copy, because a reference into names could dangle once another thread adds a name and
// the vector reallocates.
std::string Shader::PropertyName(int id) {
    PropertyTable& t = Properties();
    std::lock_guard lock(t.mutex);
    if (id < 0 || static_cast<size_t>(id) >= t.names.size()) return {};
    return t.names[static_cast<size_t>(id)];
}

void Shader::Register(std::shared_ptr<Shader> shader) {
    if (!shader) throw std::invalid_argument("Shader::Register: null shader");
    Shaders().Put(std::move(shader));
}

void Shader::Unregister(std::string_view shaderName) { Shaders().Remove(shaderName); }

std::shared_ptr<Shader> Shader::Find(std::string_view shaderName) { return Shaders().Find(shaderName); }

void Shader::SetGlobalTexture(int id, TexturePtr texture) {
    Globals& g = TheGlobals();
    std::lock_guard lock(g.mutex);
    g.textures[id] = std::move(texture);
}
// PropertyToID has released the property lock before the id overload takes the globals lock, so
// the two are never nested.
void Shader::SetGlobalTexture(std::string_view n, TexturePtr texture) { SetGlobalTexture(PropertyToID(n), std::move(texture)); }

// Null means either that nothing was set or that a null texture was stored; HasGlobalTexture tells
// the two apart.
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

// An id that was never set reads 0, the same as a stored 0.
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

// Empties the three maps under one lock, so no reader sees them half cleared. Property ids are
// untouched, and cached ones such as kMainTex stay valid.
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
    // Presence decides, not the value: a material float of 0 still hides the global one.
    return material_.HasFloat(id) ? material_.GetFloat(id) : Shader::GetGlobalFloat(id);
}

// Reads the material alone, as Globals has no map of ints.
int PassContext::GetInt(int id) const { return material_.GetInt(id); }

Vector4 PassContext::GetVector(int id) const {
    return material_.HasVector(id) ? material_.GetVector(id) : Shader::GetGlobalVector(id);
}

bool PassContext::IsKeywordEnabled(std::string_view keyword) const { return material_.IsKeywordEnabled(keyword); }

void PassContext::RenderRows(const RowsFn& rows) const {
    const int w = destination_.width();
    const int h = destination_.height();
    // The block starts with undefined content, so rows must write every texel of each band it is
    // given.
    TexelStorage out = TexelStorage::Acquire(w, h, destination_.storageRule().precision);
    // Bands of about 16k pixels: enough of them for any thread count, few enough to cost nothing.
    const int grain = std::max(1, 16384 / w);
    // At a width of 1920 the grain is 16384 / 1920 = 8 rows. Above 16384 the division gives 0 and
    // max makes it 1. The lambda captures locals by reference, and out must be complete before the
    // swap below.
    JobSystem::ParallelFor(0, h, grain, [&](int y0, int y1) { rows(out.data(), y0, y1); });
    destination_.SwapRendered(out);
}

bool PassContext::CopyTexels(const Texture& source) const {
    const StorageRule from = source.storageRule();
    const StorageRule to = destination_.storageRule();
    // Fewer source channels are fine, since the missing ones are already stored as g = b = 0 and a
    // = 1. More are refused: rgba bytes copied into an rgb destination would keep an alpha that
    // its rule stores as 1.
    if (source.width() != destination_.width() || source.height() != destination_.height() ||
        from.precision != to.precision || from.channels > to.channels || !source.HasStorage())
        return false;
    // The texels are already in place, so there is nothing to render or swap.
    if (&source == &destination_) return true;
    const std::byte* in = source.Storage().data();
    const std::size_t rowBytes = static_cast<std::size_t>(source.width()) * BytesPerTexel(from.precision);
    RenderRows([&](std::byte* out, int y0, int y1) {
        // Both blocks have the same row size, so one offset serves for both. With 100 Half texels
        // a row is 800 bytes, and a band from row 8 starts at 6400.
        const std::size_t begin = static_cast<std::size_t>(y0) * rowBytes;
        std::memcpy(out + begin, in + begin, static_cast<std::size_t>(y1 - y0) * rowBytes);
    });
    return true;
}

}  // namespace Engine::Gfx
