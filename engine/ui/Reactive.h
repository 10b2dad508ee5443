#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/Export.h"

namespace Engine {
class GameObject;
}

namespace Engine::UI {

// Ends a subscription. Copies share the subscription; Dispose is idempotent. Dropping the last
// copy does not end it (keep one, or AddTo an object).
class Disposable {
public:
    Disposable() = default;
    explicit Disposable(std::function<void()> onDispose) : state_(std::make_shared<State>()) {
        state_->onDispose = std::move(onDispose);
    }
    void Dispose() {
        if (!state_ || state_->disposed) return;
        state_->disposed = true;
        auto fn = std::move(state_->onDispose);
        state_->onDispose = nullptr;
        if (fn) fn();
    }
    bool isDisposed() const { return !state_ || state_->disposed; }

private:
    struct State {
        std::function<void()> onDispose;
        bool disposed = false;
    };
    std::shared_ptr<State> state_;
};

// Disposes its members together; one added after that is disposed at once.
class CompositeDisposable {
public:
    void Add(Disposable d) {
        if (disposed_) {
            d.Dispose();
            return;
        }
        items_.push_back(std::move(d));
    }
    void Dispose() {
        disposed_ = true;
        auto items = std::move(items_);
        items_.clear();
        for (auto& d : items) d.Dispose();
    }
    bool isDisposed() const { return disposed_; }

private:
    std::vector<Disposable> items_;
    bool disposed_ = false;
};

// Disposes d when the object is removed (destroyed, or its scene unloaded). Returns d.
VORN_ENGINE_API Disposable AddTo(Disposable d, GameObject* object);

// A source of values that observers subscribe to.
template <typename T>
class IObservable {
public:
    using Observer = std::function<void(const T&)>;
    virtual ~IObservable() = default;
    virtual Disposable Subscribe(Observer onNext) = 0;
};

// Passes every OnNext value to the observers subscribed at that moment, in subscription order.
// An observer disposed while values are passed gets no further values. Main thread.
template <typename T>
class Subject : public IObservable<T> {
public:
    using typename IObservable<T>::Observer;

    Subject() = default;
    Subject(const Subject&) = delete;
    Subject& operator=(const Subject&) = delete;
    ~Subject() override {
        for (auto& e : core_->entries) e->alive = false;
    }

    Disposable Subscribe(Observer onNext) override {
        if (!onNext) return Disposable([] {});
        auto e = std::make_shared<Entry>();
        e->fn = std::move(onNext);
        core_->entries.push_back(e);
        std::weak_ptr<Core> weakCore = core_;
        std::weak_ptr<Entry> weakEntry = e;
        return Disposable([weakCore, weakEntry] {
            auto entry = weakEntry.lock();
            if (!entry) return;
            entry->alive = false;
            if (auto core = weakCore.lock())
                std::erase_if(core->entries, [&](const std::shared_ptr<Entry>& x) { return x == entry; });
        });
    }

    void OnNext(const T& value) {
        auto snapshot = core_->entries;
        for (auto& e : snapshot)
            if (e->alive) e->fn(value);
    }

    std::size_t observerCount() const { return core_->entries.size(); }

private:
    struct Entry {
        Observer fn;
        bool alive = true;
    };
    struct Core {
        std::vector<std::shared_ptr<Entry>> entries;
    };
    std::shared_ptr<Core> core_ = std::make_shared<Core>();
};

// A value whose changes can be observed: a subscriber gets the current value at once, then every
// change. Assigning a value equal to the current one notifies nobody.
template <typename T>
class ReactiveProperty : public IObservable<T> {
public:
    using typename IObservable<T>::Observer;

    ReactiveProperty() = default;
    explicit ReactiveProperty(T initial) : value_(std::move(initial)) {}
    ReactiveProperty(const ReactiveProperty&) = delete;
    ReactiveProperty& operator=(const ReactiveProperty&) = delete;

    const T& Value() const { return value_; }
    void SetValue(T v) {
        if (v == value_) return;
        value_ = std::move(v);
        changes_.OnNext(value_);
    }
    // Notifies even when the value is unchanged.
    void SetValueAndForceNotify(T v) {
        value_ = std::move(v);
        changes_.OnNext(value_);
    }

    Disposable Subscribe(Observer onNext) override {
        if (!onNext) return Disposable([] {});
        T current = value_;
        onNext(current);
        return changes_.Subscribe(std::move(onNext));
    }

    std::size_t observerCount() const { return changes_.observerCount(); }

private:
    T value_{};
    Subject<T> changes_;
};

}  // namespace Engine::UI
