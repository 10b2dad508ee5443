#pragma once
#include "engine/core/Behaviour.h"
#include "engine/core/Export.h"
#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "engine/core/SceneManager.h"

namespace VornSys::Base {

// Shared body of the four component singleton bases. Persistent: the object is moved to the
// persistent scene when the component wakes. Creates: Instance makes a new object with a T when
// no active T exists. Main thread only.
template <typename T, bool Persistent, bool Creates>
class VORN_SYS_API ComponentSingleton : public Engine::Behaviour {
public:
    // The registered T, else the first active T found in the loaded scenes; for the creating
    // forms a new object holding a new T when there is none. Null for the find-only forms.
    static T* Instance() {
        if (T* p = _instance.get()) return p;
        _instance = Engine::FindObjectOfType<T>();
        if constexpr (Creates) {
            if (!_instance) {
                T* created = Engine::GameObject::Create()->template AddComponent<T>();
                if (!_instance) _instance = created;
            }
        }
        return _instance.get();
    }

protected:
    ComponentSingleton() = default;

    // Creation step; a derived Awake calls this first.
    void Awake() override {
        if constexpr (Persistent) Engine::DontDestroyOnLoad(gameObject());
        T* self = static_cast<T*>(this);
        if (!_instance)
            _instance = self;
        else if (_instance.get() != self)
            Engine::Destroy(gameObject());  // a duplicate: its whole object goes at the end of the frame
    }

    // Destruction step; a derived OnDestroy calls this as well.
    void OnDestroy() override {
        if (_instance.get() == static_cast<T*>(this)) _instance = nullptr;
    }

private:
    static inline Engine::Handle<T> _instance;
};

}  // namespace VornSys::Base
