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
    bool hasText = false;
    std::string object, method, text;
};

// Messages are kept with their texts' storage from one frame to the next: a steady stream of
// messages allocates nothing. The first count of items are the queued ones.
struct Queue {
    std::mutex mutex;
    std::vector<Message> items;
    std::size_t count = 0;
    std::vector<Message> spare;  // the last delivered batch, kept for its storage
};

Queue& Q() {
    static Queue* q = new Queue;  // hosts may post during exit
    return *q;
}

void Push(bool focusChange, bool focus, std::string_view object, std::string_view method,
          std::optional<std::string_view> text) {
    auto& q = Q();
    std::lock_guard<std::mutex> lock(q.mutex);
    if (q.count == q.items.size()) q.items.emplace_back();
    Message& m = q.items[q.count];
    m.focusChange = focusChange;
    m.focus = focus;
    m.object.assign(object);
    m.method.assign(method);
    m.hasText = text.has_value();
    m.text.assign(text ? *text : std::string_view());
    ++q.count;
}

// What a burst leaves behind is bounded: a text longer than this, and the messages beyond this
// count, are not kept for reuse.
constexpr std::size_t kKeptTextCapacity = 64 * 1024;
constexpr std::size_t kKeptMessages = 4096;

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
        call(m.hasText ? m.text : kNoText);
    } catch (...) {
        Log::Error("HostMessages: " + m.object + "." + m.method + " threw: " + ExceptionMessage(std::current_exception()));
    }
}

}  // namespace

void HostMessages::Post(std::string_view object, std::string_view method, std::string_view text) {
    Push(false, false, object, method, text);
}

void HostMessages::Post(std::string_view object, std::string_view method) {
    Push(false, false, object, method, std::nullopt);
}

void HostMessages::PostFocus(bool hasFocus) { Push(true, hasFocus, {}, {}, std::nullopt); }

std::size_t HostMessages::Pending() {
    auto& q = Q();
    std::lock_guard<std::mutex> lock(q.mutex);
    return q.count;
}

void HostMessages::Deliver() {
    auto& q = Q();
    std::vector<Message> batch;
    std::size_t count = 0;
    {
        std::lock_guard<std::mutex> lock(q.mutex);
        batch.swap(q.items);
        count = q.count;
        q.count = 0;
        q.items.swap(q.spare);  // posts during delivery reuse the previous batch's storage
    }
    for (std::size_t i = 0; i < count; ++i) {
        const Message& m = batch[i];
        if (m.focusChange)
            World::Get().DeliverFocus(m.focus);
        else
            DeliverOne(m);
    }
    if (batch.size() > kKeptMessages) {
        batch.resize(kKeptMessages);
        batch.shrink_to_fit();
    }
    for (std::size_t i = 0; i < count && i < batch.size(); ++i)
        if (batch[i].text.capacity() > kKeptTextCapacity) std::string().swap(batch[i].text);
    std::lock_guard<std::mutex> lock(q.mutex);
    if (q.spare.size() < batch.size()) q.spare.swap(batch);
}

void HostMessages::Clear() {
    auto& q = Q();
    std::lock_guard<std::mutex> lock(q.mutex);
    q.count = 0;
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
