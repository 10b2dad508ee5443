#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>

#include <oneapi/tbb/concurrent_hash_map.h>

#include "engine/core/Math.h"

namespace Engine::Gfx {

// Hash for Vector3 keys compared with == (so 0 and -0 are one key).
struct Vector3Hash {
    std::size_t operator()(const Engine::Vector3& v) const {
        auto bits = [](float f) {
            if (f == 0.0f) f = 0.0f;
            std::uint32_t u;
            std::memcpy(&u, &f, 4);
            return static_cast<std::size_t>(u);
        };
        std::size_t h = bits(v.x);
        h = h * 0x9E3779B97F4A7C15ull + bits(v.y);
        h = h * 0x9E3779B97F4A7C15ull + bits(v.z);
        return h ^ (h >> 29);
    }
};

// A hash map that job bodies may read and write from many threads at once.
template <class K, class V, class Hash = std::hash<K>, class Eq = std::equal_to<K>>
class ConcurrentHashMap {
    struct Compare {
        static std::size_t hash(const K& k) { return Hash{}(k); }
        static bool equal(const K& a, const K& b) { return Eq{}(a, b); }
    };
    using Map = oneapi::tbb::concurrent_hash_map<K, V, Compare>;

public:
    explicit ConcurrentHashMap(std::size_t capacity = 0) : map_(capacity) {}

    // Adds when absent; false when the key was there.
    bool TryAdd(const K& key, const V& value) { return map_.insert(typename Map::value_type(key, value)); }
    bool TryGetValue(const K& key, V& value) const {
        typename Map::const_accessor a;
        if (!map_.find(a, key)) return false;
        value = a->second;
        return true;
    }
    // Lookup without taking the entry's lock, for phases in which nothing writes to the map
    // (a job that only reads what was filled before it was scheduled). Not with a concurrent writer.
    bool TryGetValueReadOnly(const K& key, V& value) const {
        auto range = map_.equal_range(key);
        if (range.first == range.second) return false;
        value = range.first->second;
        return true;
    }
    bool ContainsKey(const K& key) const {
        typename Map::const_accessor a;
        return map_.find(a, key);
    }
    // Sets the value, adding the key when absent.
    void Set(const K& key, const V& value) {
        typename Map::accessor a;
        map_.insert(a, key);
        a->second = value;
    }
    // Calls update(value) under the entry's lock; the value is default-made first when absent.
    template <class F>
    void AddOrUpdate(const K& key, const V& addValue, F&& update) {
        typename Map::accessor a;
        if (map_.insert(a, key)) a->second = addValue;
        else update(a->second);
    }
    bool Remove(const K& key) { return map_.erase(key); }
    std::size_t Count() const { return map_.size(); }
    void Clear() { map_.clear(); }

private:
    Map map_;
};

}  // namespace Engine::Gfx
