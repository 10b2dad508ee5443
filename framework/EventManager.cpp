#include "framework/EventManager.h"

#include <algorithm>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "engine/core/Time.h"
#include "framework/EventGroup.h"
#include "framework/TextForm.h"
#include "engine/core/Log.h"

namespace VornSys::Base {

IEventMessage::~IEventMessage() = default;

namespace {

// While a walk runs, removed listeners are blanked rather than erased, so positions stay put and
// no listener is called twice or after its removal; the list is compacted when the last walk ends.
struct ListenerList {
    std::vector<EventManager::Listener> items;
    int walkers = 0;
    bool holes = false;

    void Compact() {
        items.erase(std::remove_if(items.begin(), items.end(), [](const auto& l) { return !l; }), items.end());
        holes = false;
    }
};

struct PostWrapper {
    int PostFrame = 0;
    std::int32_t EventID = 0;
    std::shared_ptr<IEventMessage> Message;
    bool Delivered = false;

    void OnRelease() {
        PostFrame = 0;
        EventID = 0;
        Message.reset();
    }
};

struct Bus {
    Bus() {
        _listeners.reserve(1000);
        _postWrappers.reserve(1000);
    }
    // Lists are shared so a walk keeps its list alive when a listener clears the bus.
    std::unordered_map<std::int32_t, std::shared_ptr<ListenerList>> _listeners;
    std::vector<PostWrapper> _postWrappers;
    bool updating = false;
};

Bus& TheBus() {
    static Bus bus;
    return bus;
}

}  // namespace

std::int32_t EventManager::TypeId(std::type_index type) {
    auto h = static_cast<std::uint64_t>(type.hash_code());
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(h ^ (h >> 32)));
}

std::int32_t EventManager::TypeId(const std::type_info& type) { return TypeId(std::type_index(type)); }

void EventManager::AddListener(std::int32_t eventId, const Listener& listener) {
    if (!listener) return;
    auto& slot = TheBus()._listeners[eventId];
    if (!slot) slot = std::make_shared<ListenerList>();
    auto& items = slot->items;
    if (std::find(items.begin(), items.end(), listener) != items.end()) return;
    items.push_back(listener);
}

void EventManager::RemoveListener(std::int32_t eventId, const Listener& listener) {
    if (!listener) return;
    auto& map = TheBus()._listeners;
    auto it = map.find(eventId);
    if (it == map.end()) return;
    ListenerList& list = *it->second;
    auto pos = std::find(list.items.begin(), list.items.end(), listener);
    if (pos == list.items.end()) return;
    if (list.walkers > 0) {
        *pos = Listener();
        list.holes = true;
    } else {
        list.items.erase(pos);
    }
}

void EventManager::SendMessage(std::int32_t eventId, IEventMessage* message) {
    auto& map = TheBus()._listeners;
    auto it = map.find(eventId);
    if (it == map.end()) return;
    // Shared, so the list outlives a listener that clears the bus.
    std::shared_ptr<ListenerList> list = it->second;
    struct Walk {
        ListenerList& list;
        explicit Walk(ListenerList& l) : list(l) { ++list.walkers; }
        ~Walk() {
            if (--list.walkers == 0 && list.holes) list.Compact();
        }
    } walk(*list);
    for (std::size_t i = list->items.size(); i-- > 0;) {
        if (i >= list->items.size() || !list->items[i]) continue;  // cleared or removed meanwhile
        // A copy, so a listener that removes itself does not free what is running.
        Listener listener = list->items[i];
        listener(message);
    }
}

void EventManager::PostMessage(std::int32_t eventId, std::shared_ptr<IEventMessage> message) {
    PostWrapper w;
    w.PostFrame = Engine::Time::FrameCount();
    w.EventID = eventId;
    w.Message = std::move(message);
    TheBus()._postWrappers.push_back(std::move(w));
}

void EventManager::PostMessage(std::shared_ptr<IEventMessage> message) {
    if (!message) throw std::invalid_argument("PostMessage needs a message");
    const IEventMessage& m = *message;
    std::int32_t id = TypeId(typeid(m));
    PostMessage(id, std::move(message));
}

void EventManager::Update() {
    Bus& bus = TheBus();
    if (bus.updating) return;
    bus.updating = true;
    // Delivered entries are dropped in one pass at the end, also when a listener throws, so a
    // long queue costs linear time.
    struct Finish {
        Bus& bus;
        ~Finish() {
            auto& q = bus._postWrappers;
            q.erase(std::remove_if(q.begin(), q.end(), [](const PostWrapper& w) { return w.Delivered; }), q.end());
            bus.updating = false;
        }
    } finish{bus};
    auto& queue = bus._postWrappers;
    for (std::size_t i = queue.size(); i-- > 0;) {
        if (Engine::Time::FrameCount() <= queue[i].PostFrame) continue;
        std::shared_ptr<IEventMessage> message = queue[i].Message;
        std::int32_t id = queue[i].EventID;
        SendMessage(id, message.get());
        queue[i].OnRelease();
        queue[i].Delivered = true;
    }
}

void EventManager::ClearListeners() {
    auto& map = TheBus()._listeners;
    for (auto& [id, list] : map) list->items.clear();
    map.clear();
}

std::size_t EventManager::QueuedCount() { return TheBus()._postWrappers.size(); }

std::size_t EventManager::ListenerCount() {
    std::size_t n = 0;
    for (const auto& [id, list] : TheBus()._listeners)
        for (const auto& l : list->items) n += l ? 1 : 0;
    return n;
}

void EventGroup::AddListener(const std::type_info& info, const EventManager::Listener& listener) {
    std::type_index type(info);
    auto it = std::find_if(_cachedListener.begin(), _cachedListener.end(), [&](const auto& e) { return e.first == type; });
    if (it == _cachedListener.end()) {
        _cachedListener.emplace_back(type, std::vector<EventManager::Listener>{});
        it = std::prev(_cachedListener.end());
    }
    auto& list = it->second;
    if (std::find(list.begin(), list.end(), listener) != list.end()) {
        Engine::Log::Warning("Event listener is exist : " + TypeName(info));
        return;
    }
    list.push_back(listener);
    EventManager::AddListener(type, listener);
}

void EventGroup::RemoveAllListener() {
    for (auto& [type, list] : _cachedListener) {
        for (const auto& listener : list) EventManager::RemoveListener(type, listener);
        list.clear();
    }
    _cachedListener.clear();
}

}  // namespace VornSys::Base
