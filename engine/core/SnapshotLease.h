#pragma once
// Internal to the engine library: snapshot buffers that the frame loop reuses between frames.
#include <vector>

namespace Engine {

// A snapshot that the frame loop takes for one phase, kept between frames so that a steady
// frame allocates nothing; a nested use (which a frame never makes) takes a buffer of its own.
template <typename T>
struct KeptSnapshot {
    std::vector<T> items;
    bool inUse = false;
};

// Lends the kept buffer of a snapshot, emptied, or a fresh one while the kept one is in use;
// empties it again when done, so that nothing stays referenced between frames.
template <typename T>
class SnapshotLease {
public:
    explicit SnapshotLease(KeptSnapshot<T>& kept) : kept_(kept), own_(!kept.inUse) {
        if (own_) kept_.inUse = true;
        items().clear();
    }
    ~SnapshotLease() {
        items().clear();
        if (own_) kept_.inUse = false;
    }
    SnapshotLease(const SnapshotLease&) = delete;
    SnapshotLease& operator=(const SnapshotLease&) = delete;
    std::vector<T>& items() { return own_ ? kept_.items : fresh_; }

private:
    KeptSnapshot<T>& kept_;
    bool own_;
    std::vector<T> fresh_;
};

}  // namespace Engine
