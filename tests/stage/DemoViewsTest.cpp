/*
 * Exercises the demo scene's controls through the engine's own events: a toggle picks a region,
 * three sliders set its HSV value, and the result is read from the material, the region's swatch
 * and the view's stored list. The same view is run over material colours and over texture
 * recolouring. Separate tests cover writing a colour list to renderers' shared materials and a
 * button whose clicks reach Java through a half-second debounce.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "StageFixture.h"
#include "bridge/NativeBridge.h"
#include "engine/gfx/Material.h"
#include "engine/gfx/MeshRenderer.h"
#include "engine/gfx/SkinnedMeshRenderer.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Toggle.h"
#include "engine/gfx/RenderTexture.h"
#include "engine/gfx/Shader.h"
#include "engine/gfx/Texture2D.h"
#include "stage/ColoringMaterial.h"
#include "stage/ColoringTexture.h"
#include "stage/DemoView.h"
#include "stage/TestColor.h"
#include "stage/TestSetClientBtnActive.h"
#include "support/FakeJava.h"
#include "support/LogCapture.h"

using namespace Engine;
using Engine::Gfx::Vector4;

namespace {

class DemoViews : public VornTest::StageTest {
protected:
    // A demo scene: a ColoringMaterial and a DemoView on one object, `regions` toggles, `swatches`
    // images and three sliders bound to the view's handlers.
    DemoView* MakeDemo(int regions, int swatches) {
        GameObject* go = GameObject::Create("demo");
        // The object stays inactive until AddView has filled in the references, so the components
        // wake with their lists and sliders in place.
        go->SetActive(false);
        auto* coloring = go->AddComponent<ColoringMaterial>();
        coloring->targetMat = target;
        return AddView(go, regions, swatches);
    }
    DemoView* AddView(GameObject* go, int regions, int swatches) {
        view = go->AddComponent<DemoView>();
        for (int i = 0; i < regions; ++i) {
            auto* t = GameObject::Create("toggle" + std::to_string(i))->AddComponent<UI::Toggle>();
            // The listeners capture the fixture and read view when they fire, so they follow the
            // member and not a copied pointer.
            t->onValueChanged().AddListener([this](bool) { view->OnToggleValueChanged(); });
            toggles.push_back(t);
            view->toggles.push_back(t);
        }
        for (int i = 0; i < swatches; ++i) {
            images.push_back(GameObject::Create("swatch" + std::to_string(i))->AddComponent<UI::Image>());
            view->images.push_back(images.back());
        }
        // The pointer list lets one loop fill the three members; they must exist before listeners
        // are attached below.
        for (UI::Slider** s : {&h, &sat, &v}) *s = GameObject::Create("slider")->AddComponent<UI::Slider>();
        h->onValueChanged().AddListener([this](float x) { view->OnHChange(x); });
        sat->onValueChanged().AddListener([this](float x) { view->OnSChange(x); });
        v->onValueChanged().AddListener([this](float x) { view->OnVChange(x); });
        view->hSlider = h;
        view->sSlider = sat;
        view->vSlider = v;
        // Last step on purpose: it wakes the view and whatever colouring component the caller put
        // on the object.
        go->SetActive(true);
        return view;
    }
    // Clears the other toggles silently and then switches the chosen one on with notification, so
    // the view's handler runs when a single toggle is on. A region past the last toggle makes at()
    // throw, after the others have been cleared.
    void Select(int region) {
        for (std::size_t i = 0; i < toggles.size(); ++i)
            if (static_cast<int>(i) != region) toggles[i]->SetIsOnWithoutNotify(false);
        toggles.at(static_cast<std::size_t>(region))->SetIsOn(true);
    }
    static void ExpectColor(UI::Color c, UI::Color e) {
        EXPECT_NEAR(c.r, e.r, 1e-6f);
        EXPECT_NEAR(c.g, e.g, 1e-6f);
        EXPECT_NEAR(c.b, e.b, 1e-6f);
        EXPECT_EQ(c.a, e.a);
    }

    Gfx::MaterialPtr target = std::make_shared<Gfx::Material>(nullptr);
    DemoView* view = nullptr;
    std::vector<UI::Toggle*> toggles;
    std::vector<UI::Image*> images;
    UI::Slider *h = nullptr, *sat = nullptr, *v = nullptr;
};

TEST_F(DemoViews, RegionTogglesBringBackTheirSliders) {
    MakeDemo(3, 3);
    ASSERT_EQ(view->hsvList.size(), 3u);
    // One zeroed entry per toggle, which is what an untouched region restores to the sliders later
    // on.
    for (const auto& e : view->hsvList) EXPECT_TRUE(e.x == 0 && e.y == 0 && e.z == 0);

    Select(2);
    EXPECT_EQ(view->GetComponent<ColoringMaterial>()->mask, 2);
    // Each SetValue fires its own handler, so the region passes through (0.5, 0, 0) and (0.5, 1,
    // 0) before it reaches (0.5, 1, 1).
    h->SetValue(0.5f);
    sat->SetValue(1);
    v->SetValue(1);
    EXPECT_EQ(target->GetVector("_Color2"), Vector4(0.5f, 1, 1, 1));
    ExpectColor(images[2]->color(), UI::Color(0, 1, 1, 1));

    Select(0);  // region 0 was never set: the sliders go back to (0, 0, 0)
    EXPECT_EQ(view->GetComponent<ColoringMaterial>()->mask, 0);
    EXPECT_EQ(h->value(), 0.0f);
    EXPECT_EQ(sat->value(), 0.0f);
    EXPECT_EQ(v->value(), 0.0f);
    EXPECT_EQ(target->GetVector("_SkinColor"), Vector4(0, 0, 0, 1));

    // The swatch is spoiled first, so the cyan expected below must come from a repaint on
    // selection and not from the earlier slider moves.
    images[2]->SetColor(UI::Color::white());
    Select(2);
    EXPECT_EQ(h->value(), 0.5f);
    EXPECT_EQ(sat->value(), 1.0f);
    EXPECT_EQ(v->value(), 1.0f);
    // Sliders are restored while their handlers are attached, so the stored triple has to survive
    // any events this causes.
    EXPECT_EQ(view->hsvList[2].x, 0.5f);
    EXPECT_EQ(view->hsvList[2].y, 1.0f);
    EXPECT_EQ(view->hsvList[2].z, 1.0f);
    ExpectColor(images[2]->color(), UI::Color(0, 1, 1, 1));  // pure cyan, hue 180 degrees
    EXPECT_EQ(target->GetVector("_Color2"), Vector4(0.5f, 1, 1, 1));
}

TEST_F(DemoViews, NothingHappensWithoutASelectedRegion) {
    MakeDemo(2, 2);
    // No toggle is on, so the stored list and the swatch stay as they were even though the
    // material is written.
    h->SetValue(0.25f);  // applies to the current region (0) but has no swatch to update
    EXPECT_EQ(target->GetVector("_SkinColor"), Vector4(0.25f, 0, 0, 1));
    EXPECT_EQ(images[0]->color(), UI::Color::white());
    EXPECT_EQ(view->hsvList[0].x, 0.0f);
    view->OnToggleValueChanged();
    EXPECT_EQ(h->value(), 0.25f);
    // Nothing is compared after this call; it passes as long as no exception leaves it.
    view->OnColorChange(Gfx::Color(1, 0, 0, 1));
}

TEST_F(DemoViews, RegionWithoutSwatchFails) {
    MakeDemo(3, 2);
    // Setting the toggle silently and calling the handlers directly lets the exception come
    // straight back to EXPECT_THROW.
    toggles[2]->SetIsOnWithoutNotify(true);
    view->OnToggleValueChanged();  // same values (0, 0, 0): no slider event
    // Region 2 is the third toggle, but there are only two swatches, so the lookup of swatch 2 is
    // out of range.
    EXPECT_THROW(view->OnHChange(0), std::out_of_range);
    EXPECT_EQ(target->GetVector("_Color2"), Vector4(0, 0, 0, 1));  // applied before the swatch failed
}

TEST_F(DemoViews, DrivesTheTextureRecolouring) {
    GameObject* go = GameObject::Create("demo");
    go->SetActive(false);
    // Built by hand because MakeDemo would add a ColoringMaterial, and here the view has to find a
    // ColoringTexture on its object.
    auto* coloring = go->AddComponent<ColoringTexture>();
    coloring->targetMat = target;
    coloring->coloringMat = std::make_shared<Gfx::Material>(Gfx::Shader::Find("Custom/Recolor"));
    auto mask = std::make_shared<Gfx::Texture2D>(2, 1, Gfx::TextureFormat::R8);
    // Values 1/255 and 2/255 mark texel 0 as region 0 and texel 1 as region 1.
    mask->SetPixels(std::vector<Gfx::Color>{{1.0f / 255, 0, 0, 1}, {2.0f / 255, 0, 0, 1}});
    mask->Apply();
    auto source = std::make_shared<Gfx::Texture2D>(2, 1);
    source->SetPixels(std::vector<Gfx::Color>(2, Gfx::Color(1, 0, 0, 1)));
    source->Apply();
    coloring->_RecolorMask = mask;
    coloring->sourceTex = source;
    coloring->sourceColors = {Gfx::Color(1, 0, 0, 1), Gfx::Color(1, 0, 0, 1)};
    AddView(go, 2, 2);
    Select(1);
    h->SetValue(0.5f);  // half a turn of hue for region 1; each slider re-renders
    sat->SetValue(1);
    v->SetValue(1);
    auto result = std::dynamic_pointer_cast<Gfx::RenderTexture>(target->GetTexture("_BaseMap"));
    ASSERT_TRUE(result);
    // Red at 0 degrees plus half a turn gives cyan for region 1; region 0 was not selected and
    // stays red.
    EXPECT_EQ(result->Texels(), (std::vector<Gfx::Color>{{1, 0, 0, 1}, {0, 1, 1, 1}}));
    ExpectColor(images[1]->color(), UI::Color(0, 1, 1, 1));
}

TEST_F(DemoViews, SetColorsWritesSharedMaterials) {
    auto shared = std::make_shared<Gfx::Material>(nullptr);
    auto other = std::make_shared<Gfx::Material>(nullptr);
    auto* skinned = GameObject::Create("body")->AddComponent<Gfx::SkinnedMeshRenderer>();
    auto* mesh = GameObject::Create("hair")->AddComponent<Gfx::MeshRenderer>();
    auto* gone = GameObject::Create("gone")->AddComponent<Gfx::MeshRenderer>();
    auto* sharing = GameObject::Create("face")->AddComponent<Gfx::MeshRenderer>();
    skinned->sharedMaterial = shared;
    mesh->sharedMaterial = other;
    // This renderer is in neither of the lists given to TestColor; it changes only because it
    // points to the same material as the skinned one.
    sharing->sharedMaterial = shared;
    gone->sharedMaterial = std::make_shared<Gfx::Material>(nullptr);
    auto* test = GameObject::Create("test")->AddComponent<TestColor>();
    // The null entry, and the destroyed renderer placed ahead of a live one below, must be passed
    // over without ending the loop early.
    test->SkinnedMeshRenderer = {skinned, nullptr};
    test->MeshRenderer = {gone, mesh};
    test->colors = {Gfx::Color(1, 0, 0, 1), Gfx::Color(0, 0.5f, 1, 0.25f)};
    Destroy(gone->gameObject());
    // A frame has to pass for the destruction to take effect before SetColors walks the list.
    Frame();
    test->SetColors();
    const std::vector<Vector4> expected = {{1, 0, 0, 1}, {0, 0.5f, 1, 0.25f}};
    EXPECT_EQ(shared->GetVectorArray("_CostumeLayerColors"), expected);
    EXPECT_EQ(other->GetVectorArray("_CostumeLayerColors"), expected);
    EXPECT_EQ(sharing->sharedMaterial->GetVectorArray("_CostumeLayerColors"), expected);
}

class ClientButton : public VornTest::StageTest {
protected:
    // Turns the recorded calls into text such as name(true), so order, count and argument are
    // compared in one go.
    std::vector<std::string> Sent() const {
        std::vector<std::string> out;
        for (const auto& c : java->Calls("unitySetCustomCharacterBtnActive")) out.push_back(c.ToString());
        return out;
    }
    VornTest::FakeJava java;
};

TEST_F(ClientButton, StartShowsAndClicksAreDebounced) {
    VornTest::LogCapture log;
    auto* test = GameObject::Create("test")->AddComponent<TestSetClientBtnActive>();
    EXPECT_TRUE(Sent().empty());
    // The first frame runs the start step, which sends true. It does not arm the debounce, as the
    // click right after it is accepted.
    Frame(0.125);
    EXPECT_EQ(Sent(), std::vector<std::string>{"unitySetCustomCharacterBtnActive(true)"});
    EXPECT_TRUE(test->isBtnAcitve);

    test->TestActive();
    Frames(2, 0.125);
    test->TestActive();  // 0.25 s later: ignored
    EXPECT_EQ(Sent().size(), 2u);
    EXPECT_FALSE(test->isBtnAcitve);
    // Steps of 0.125 are exact in binary, so four of them make exactly 0.5 and show that the limit
    // itself still blocks. The fifth step, at 0.625, clears isClick and sets the timer back to 0.
    Frames(2, 0.125);  // 0.5 s: not past the half second yet
    test->TestActive();
    EXPECT_EQ(Sent().size(), 2u);
    Frame(0.125);
    EXPECT_FALSE(test->isClick);
    EXPECT_EQ(test->timer, 0.0f);
    test->TestActive();
    EXPECT_EQ(Sent(), (std::vector<std::string>{"unitySetCustomCharacterBtnActive(true)",
                                                "unitySetCustomCharacterBtnActive(false)",
                                                "unitySetCustomCharacterBtnActive(true)"}));
    EXPECT_EQ(log.Count(), 0u);
}

}  // namespace
