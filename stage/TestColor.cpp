/*
 * Pushes one colour list into the shared materials of two renderer lists, so whatever else uses
 * those materials changes too.
 */
#include "stage/TestColor.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/NullReference.h"
#include "engine/gfx/Shader.h"

namespace {

void Write(const Engine::Gfx::Renderer* renderer, const std::vector<Engine::Gfx::Color>& colors) {
    static const int id = Engine::Gfx::Shader::PropertyToID("_CostumeLayerColors");
    if (!renderer) return;
    // Thrown midway through the lists: renderers handled earlier keep their new colours, later
    // ones stay untouched.
    if (!renderer->sharedMaterial) throw Engine::NullReference("TestColor: renderer without a shared material");
    renderer->sharedMaterial->SetColorArray(id, colors);
}

}  // namespace

void TestColor::SetColors() {
    for (const auto& r : SkinnedMeshRenderer) Write(r.get(), colors);
    for (const auto& r : MeshRenderer) Write(r.get(), colors);
}

VORN_REGISTER_COMPONENT(TestColor, "TestColor")
