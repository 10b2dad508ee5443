/*
 * Copies a game object that has a mesh renderer and a skinned one, and checks that the copies
 * point at the very same material. A second test runs a shared field-by-field copy check on both
 * renderer types. The tests reset the runtime before and after, since the objects they create
 * belong to it.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/gfx/Material.h"
#include "engine/gfx/MeshRenderer.h"
#include "engine/gfx/SkinnedMeshRenderer.h"
#include "support/CopiedFieldsCheck.h"

namespace {

using namespace Engine;

TEST(GfxRenderer, CopiesShareTheMaterial) {
    Runtime::Reset();
    // A material without a shader will do, because just the pointer is compared.
    auto material = std::make_shared<Gfx::Material>(nullptr);
    GameObject* body = GameObject::Create("body");
    body->AddComponent<Gfx::SkinnedMeshRenderer>()->sharedMaterial = material;
    body->AddComponent<Gfx::MeshRenderer>()->sharedMaterial = material;
    GameObject* copy = Instantiate(body);
    ASSERT_TRUE(copy->GetComponent<Gfx::SkinnedMeshRenderer>());
    ASSERT_TRUE(copy->GetComponent<Gfx::MeshRenderer>());
    EXPECT_EQ(copy->GetComponent<Gfx::SkinnedMeshRenderer>()->sharedMaterial, material);
    EXPECT_EQ(copy->GetComponent<Gfx::MeshRenderer>()->sharedMaterial, material);
    // Runs after the copy was checked, so this extra renderer can't affect the results above.
    EXPECT_NE(dynamic_cast<Gfx::MeshRenderer*>(body->AddComponent("MeshRenderer")), nullptr);  // registered by name
    Runtime::Reset();
}

TEST(GfxRenderer, CopyEqualsSourceOnEveryCopiedField) {
    Runtime::Reset();
    EXPECT_EQ(VornTest::ExpectCopyCarriesEveryCopiedField<Gfx::MeshRenderer>("MeshRenderer"), 1u);
    EXPECT_EQ(VornTest::ExpectCopyCarriesEveryCopiedField<Gfx::SkinnedMeshRenderer>("SkinnedMeshRenderer"), 1u);
    Runtime::Reset();
}

}  // namespace
