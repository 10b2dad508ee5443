#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Export.h"

namespace Engine {

// Component types by name, so scenes read from packages and loaded modules can name them.
// Registering a name again replaces its factory. Any thread.
class VORN_ENGINE_API ComponentRegistry {
public:
    using Factory = std::function<std::unique_ptr<Component>()>;

    static void Register(std::string name, std::type_index type, Factory factory);
    template <typename T>
    static void Register(std::string name) {
        Register(std::move(name), typeid(T), [] { return std::unique_ptr<Component>(new T()); });
    }
    static bool Contains(std::string_view name);
    // A new, unattached component, or null for an unknown name.
    static std::unique_ptr<Component> Create(std::string_view name);
    // A new instance of the registered type (Component::Clone), or null.
    static std::unique_ptr<Component> CreateForType(std::type_index type);
    // Registered name of the type, or "".
    static std::string NameOf(std::type_index type);
    static std::vector<std::string> Names();
};

}  // namespace Engine

// Registers Type under Name during static initialisation of the library or module.
#define VORN_REGISTER_COMPONENT(Type, Name)                                              \
    namespace {                                                                          \
    const bool vorn_registered_##Type = (::Engine::ComponentRegistry::Register<Type>(Name), true); \
    }
