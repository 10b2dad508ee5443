#pragma once
// Checks that a component's copy (Clone, as Instantiate makes it) equals its source on every field
// its class and its bases declare with VORN_COPIED_FIELDS. Each field of the source is first given a
// value unlike the one a new instance starts with, so a field the copy leaves out shows.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/CopiedFields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "engine/core/Transform.h"
#include "engine/gfx/GfxTypes.h"
#include "engine/gfx/Material.h"
#include "engine/gfx/RenderTexture.h"
#include "engine/gfx/Texture2D.h"
#include "engine/ui/Rect.h"

namespace VornTest {

namespace CopiedFieldsDetail {

template <typename T>
struct IsHandle : std::false_type {};
template <typename T>
struct IsHandle<Engine::Handle<T>> : std::true_type {
    using Target = T;
};
template <typename T>
struct IsSharedPtr : std::false_type {};
template <typename T>
struct IsSharedPtr<std::shared_ptr<T>> : std::true_type {
    using Target = T;
};
template <typename T>
struct IsVector : std::false_type {};
template <typename T>
struct IsVector<std::vector<T>> : std::true_type {
    using Element = T;
};
template <typename>
inline constexpr bool kUnhandled = false;

struct NoCustom {};

// A live object of type T on an inactive object of its own (nothing wakes).
template <typename T>
T* NewTarget() {
    Engine::GameObject* object = Engine::GameObject::Create("copy target");
    if constexpr (std::is_same_v<T, Engine::Transform>) {
        return object->transform();
    } else {
        object->SetActive(false);
        return object->template AddComponent<T>();
    }
}

template <typename T>
std::shared_ptr<T> NewShared() {
    using U = std::remove_const_t<T>;
    if constexpr (std::is_same_v<U, Engine::Gfx::Texture> || std::is_same_v<U, Engine::Gfx::Texture2D>) {
        return std::make_shared<Engine::Gfx::Texture2D>(2, 2);
    } else if constexpr (std::is_same_v<U, Engine::Gfx::RenderTexture>) {
        return std::make_shared<Engine::Gfx::RenderTexture>(Engine::Gfx::RenderTextureDescriptor{});
    } else if constexpr (std::is_same_v<U, Engine::Gfx::Material>) {
        return std::make_shared<Engine::Gfx::Material>(nullptr);
    } else {
        return std::make_shared<U>();
    }
}

}  // namespace CopiedFieldsDetail

// Changes value to one unlike it. custom, when it takes a V&, does it for types of a family's own.
template <typename V, typename Custom = CopiedFieldsDetail::NoCustom>
void MakeDistinct(V& value, const Custom& custom = {}) {
    using namespace CopiedFieldsDetail;
    if constexpr (std::is_invocable_v<const Custom&, V&>) {
        custom(value);
    } else if constexpr (std::is_same_v<V, bool>) {
        value = !value;
    } else if constexpr (std::is_enum_v<V>) {
        value = static_cast<V>(static_cast<std::underlying_type_t<V>>(value) + 1);
    } else if constexpr (std::is_integral_v<V>) {
        value = static_cast<V>(value + 3);
    } else if constexpr (std::is_floating_point_v<V>) {
        value += V(0.75);
    } else if constexpr (std::is_same_v<V, std::string>) {
        value += "(copied)";
    } else if constexpr (std::is_same_v<V, Engine::Vector2>) {
        value = {value.x + 1, value.y + 2};
    } else if constexpr (std::is_same_v<V, Engine::Vector3>) {
        value = {value.x + 1, value.y + 2, value.z + 3};
    } else if constexpr (std::is_same_v<V, Engine::Gfx::Color>) {
        value = {value.r + 0.25f, value.g + 0.5f, value.b + 0.75f, value.a + 1};
    } else if constexpr (std::is_same_v<V, Engine::UI::Rect>) {
        value = {value.x + 1, value.y + 2, value.width + 3, value.height + 4};
    } else if constexpr (IsHandle<V>::value) {
        value = NewTarget<typename IsHandle<V>::Target>();
    } else if constexpr (IsSharedPtr<V>::value) {
        value = NewShared<typename IsSharedPtr<V>::Target>();
    } else if constexpr (IsVector<V>::value) {
        typename IsVector<V>::Element element{};
        MakeDistinct(element, custom);
        value.push_back(element);
    } else {
        static_assert(kUnhandled<V>, "no distinct value for this field type: pass a custom maker");
    }
}

// The copied fields of T and of each base above it that declares some.
template <typename T>
constexpr auto AllCopiedFields() {
    if constexpr (requires { T::CopiedBase::CopiedFields(); }) {
        return std::tuple_cat(T::CopiedFields(), AllCopiedFields<typename T::CopiedBase>());
    } else {
        return T::CopiedFields();
    }
}

// Gives every copied field of a T a distinct value, clones it and compares field by field. T must be
// registered (Clone makes the copy through the registry). Returns how many fields were compared.
template <typename T, typename Custom = CopiedFieldsDetail::NoCustom>
std::size_t ExpectCopyCarriesEveryCopiedField(const std::string& typeName, const Custom& custom = {}) {
    Engine::GameObject* object = Engine::GameObject::Create(typeName + " source");
    object->SetActive(false);
    T* source = object->AddComponent<T>();
    const std::unique_ptr<Engine::Component> fresh = Engine::ComponentRegistry::CreateForType(typeid(T));
    if (!fresh || !dynamic_cast<T*>(fresh.get())) {
        ADD_FAILURE() << typeName << " is not registered";
        return 0;
    }
    const T& defaults = *dynamic_cast<T*>(fresh.get());
    constexpr auto fields = AllCopiedFields<T>();

    std::apply([&](const auto&... f) { (MakeDistinct(source->*(f.member), custom), ...); }, fields);
    const auto expectDistinct = [&](const auto& f) {
        EXPECT_FALSE(source->*(f.member) == defaults.*(f.member))
            << typeName << "::" << f.name << " was not given a value of its own";
    };
    std::apply([&](const auto&... f) { (expectDistinct(f), ...); }, fields);

    const std::unique_ptr<Engine::Component> clone = source->Clone();
    const T* copy = dynamic_cast<const T*>(clone.get());
    if (!copy) {
        ADD_FAILURE() << typeName << " was not cloned as itself";
        return 0;
    }
    const auto expectCopied = [&](const auto& f) {
        EXPECT_TRUE(copy->*(f.member) == source->*(f.member)) << typeName << "::" << f.name << " was not copied";
    };
    std::apply([&](const auto&... f) { (expectCopied(f), ...); }, fields);
    return std::tuple_size_v<std::remove_const_t<decltype(fields)>>;
}

}  // namespace VornTest
