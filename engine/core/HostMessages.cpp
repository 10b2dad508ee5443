#include "engine/core/HostMessages.h"

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/ExceptionMessage.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace Engine {
namespace {

struct Message {
    bool focusChange = false;
    bool focus = false;
    std::string object, method;
    std::optional<std::string> text;
};

struct Queue {
    std::mutex mutex;
    std::vector<Message> items;
    std::vector<Message> spare;  // the last delivered batch, emptied, kept for its capacity
};

Queue& Q() {
    static Queue* q = new Queue;  // hosts may post during exit
    return *q;
}

void Push(Message m) {
    auto& q = Q();
    std::lock_guard<std::mutex> lock(q.mutex);
    q.items.push_back(std::move(m));
}

void DeliverOne(const Message& m) {
    GameObject* target = GameObject::Find(m.object);
    if (!target) {
        Log::Error("HostMessages: no active object named '" + m.object + "' for method '" + m.method + "'");
        return;
    }
    const Component::HostMethod* method = nullptr;
    for (Component* c : target->GetAllComponents())
        if ((method = c->FindHostMethod(m.method))) break;
    if (!method) {
        Log::Error("HostMessages: object '" + m.object + "' has no method '" + m.method + "'");
        return;
    }
    // Copy: the method may unregister itself while it runs.
    Component::HostMethod call = *method;
    static const std::string kNoText;
    try {
        call(m.text ? *m.text : kNoText);
    } catch (...) {
        Log::Error("HostMessages: " + m.object + "." + m.method + " threw: " + ExceptionMessage(std::current_exception()));
    }
}

}  // namespace

void HostMessages::Post(std::string_view object, std::string_view method, std::string_view text) {
    Push(Message{false, false, std::string(object), std::string(method), std::string(text)});
}

void HostMessages::Post(std::string_view object, std::string_view method) {
    Push(Message{false, false, std::string(object), std::string(method), std::nullopt});
}

void HostMessages::PostFocus(bool hasFocus) { Push(Message{true, hasFocus, {}, {}, std::nullopt}); }

std::size_t HostMessages::Pending() {
    auto& q = Q();
    std::lock_guard<std::mutex> lock(q.mutex);
    return q.items.size();
}

void HostMessages::Deliver() {
    auto& q = Q();
    std::vector<Message> batch;
    {
        std::lock_guard<std::mutex> lock(q.mutex);
        batch.swap(q.items);
        q.items.swap(q.spare);  // posts during delivery reuse the previous batch's storage
    }
    for (const Message& m : batch) {
        if (m.focusChange)
            World::Get().DeliverFocus(m.focus);
        else
            DeliverOne(m);
    }
    batch.clear();
    std::lock_guard<std::mutex> lock(q.mutex);
    if (q.spare.capacity() < batch.capacity()) q.spare.swap(batch);
}

void HostMessages::Clear() {
    auto& q = Q();
    std::lock_guard<std::mutex> lock(q.mutex);
    q.items.clear();
}

}  // namespace Engine

extern "C" void vorn_host_post(const char* object, const char* method, const char* text) {
    try {
        if (!object || !method) {
            Engine::Log::Error("vorn_host_post: object and method must not be null");
            return;
        }
        if (text)
            Engine::HostMessages::Post(object, method, text);
        else
            Engine::HostMessages::Post(object, method);
    } catch (...) {
        // Out of memory: the message is lost rather than an exception crossing the C boundary.
    }
}

extern "C" void vorn_host_focus(int hasFocus) {
    try {
        Engine::HostMessages::PostFocus(hasFocus != 0);
    } catch (...) {
    }
}
