#pragma once
// The settings a component's copy (Instantiate) takes from its source, declared once in the class:
//
//     class Slider : public Selectable {
//     public:
//         VORN_COPIED_FIELDS(Slider, Selectable, minValue_, maxValue_, wholeNumbers_, value_, direction_)
//         ...
//
// It defines CopyFrom (the base's CopyFrom first, then, when the source is a Type, each listed
// member assigned from the source's, in the order listed), CopiedFields() (the same list as a tuple
// of CopiedField, name and member pointer) and CopiedBase. Members not listed keep the value a new
// instance starts with: list what a scene sets, leave out what the component makes or gathers at
// run time (and say so beside the member). Place it where the class is public.
#include <string_view>
#include <tuple>

#include "engine/core/Component.h"
#include "engine/core/Preprocessor.h"

namespace Engine {

template <typename C, typename M>
struct CopiedField {
    std::string_view name;
    M C::*member;
};
template <typename C, typename M>
CopiedField(std::string_view, M C::*) -> CopiedField<C, M>;

}  // namespace Engine

#define VORN_COPIED_FIELD_ASSIGN(f) f = o->f;
#define VORN_COPIED_FIELD_ENTRY(f) ::Engine::CopiedField{#f, &VornCopiedSelf_::f},

#define VORN_COPIED_FIELDS(Type, Base, ...)                                               \
    using CopiedBase = Base;                                                              \
    void CopyFrom(const ::Engine::Component& other) override {                            \
        Base::CopyFrom(other);                                                            \
        if (const auto* o = dynamic_cast<const Type*>(&other)) {                          \
            VORN_PP_FOR_EACH(VORN_COPIED_FIELD_ASSIGN, __VA_ARGS__)                       \
        }                                                                                 \
    }                                                                                     \
    static constexpr auto CopiedFields() {                                                \
        using VornCopiedSelf_ = Type;                                                     \
        return std::tuple{VORN_PP_FOR_EACH(VORN_COPIED_FIELD_ENTRY, __VA_ARGS__)};        \
    }
