/*
 * Draws full-screen passes by running shader kernels against a render texture and reports each
 * draw to listeners. Both Blit overloads end in DrawFullScreen, which runs one pass or all of them
 * through DrawPass. Blit also makes its target the active one and leaves it so, while
 * DrawFullScreen itself does not set it.
 */
#include "engine/gfx/Graphics.h"

#include <map>
#include <mutex>
#include <stdexcept>

namespace Engine::Gfx {

namespace {

struct Listeners {
    // Guards both the id counter and the map.
    std::mutex mutex;
    std::uint64_t next = 1;
    std::map<std::uint64_t, Graphics::DrawListener> map;
};

Listeners& TheListeners() {
    static Listeners l;
    return l;
}

void Notify(const DrawRecord& record) {
    std::vector<Graphics::DrawListener> copy;
    {
        Listeners& l = TheListeners();
        std::lock_guard lock(l.mutex);
        for (auto& [id, fn] : l.map) copy.push_back(fn);
    }
    // Called on a copy with the lock released, so a listener can add or remove listeners without
    // deadlock. One removed meanwhile may still get this call.
    for (auto& fn : copy) fn(record);
}

void DrawPass(RenderTexture& destination, Material& material, int pass) {
    const ShaderPtr& shader = material.shader();
    const Shader::Pass& p = shader->GetPass(pass);
    destination.Create();
    PassContext context(material, destination, pass);
    TexturePtr main = context.source();  // held alive for the draw
    if (p.kernel) p.kernel(context);
    // Sent after the kernel, and also for a pass without one. The record carries raw pointers, so
    // a listener should not keep them.
    Notify(DrawRecord{shader->name(), pass, main.get(), &destination, destination.width(), destination.height()});
}

}  // namespace

void Graphics::Blit(const TexturePtr& source, const RenderTexturePtr& destination) {
    static ShaderPtr copy;
    if (!copy) copy = Shader::Find("Hidden/Blit");
    if (!copy) throw std::runtime_error("shader \"Hidden/Blit\" is not registered");
    static Material material(copy);
    Blit(source, destination, material, 0);
    material.setMainTexture(nullptr);  // the copy material keeps no texture alive
}

void Graphics::Blit(const TexturePtr& source, const RenderTexturePtr& destination, Material& material, int pass) {
    // The source stays set on the caller's material after the draw.
    material.setMainTexture(source);
    RenderTexturePtr target = destination ? destination : RenderTexture::GetActive();
    if (!target) throw std::invalid_argument("Blit: no destination and no active render target");
    RenderTexture::SetActive(target);
    DrawFullScreen(target, material, pass);
}

void Graphics::DrawFullScreen(const RenderTexturePtr& destination, Material& material, int pass) {
    if (!destination) throw std::invalid_argument("DrawFullScreen: no destination");
    if (!material.shader()) throw std::invalid_argument("DrawFullScreen: material without a shader");
    // A negative pass draws every pass in order into the same destination.
    if (pass < 0) {
        for (int i = 0; i < material.passCount(); ++i) DrawPass(*destination, material, i);
    } else {
        DrawPass(*destination, material, pass);
    }
}

std::uint64_t Graphics::AddDrawListener(DrawListener listener) {
    Listeners& l = TheListeners();
    std::lock_guard lock(l.mutex);
    // Ids start at 1 and count up, so a removed listener's id is not handed out again.
    std::uint64_t id = l.next++;
    l.map.emplace(id, std::move(listener));
    return id;
}

void Graphics::RemoveDrawListener(std::uint64_t id) {
    Listeners& l = TheListeners();
    std::lock_guard lock(l.mutex);
    l.map.erase(id);
}

}  // namespace Engine::Gfx
