#include "download/VornMemBlock.h"

#include <atomic>
#include <limits>

#include "download/Annotated.h"

namespace VornSys::Download {
namespace {

struct Pool {
    Detail::Mutex lock;
    std::atomic<std::int32_t> curSize{0};
    std::atomic<std::int32_t> useSize{0};
    std::atomic<std::int32_t> freeSize{0};  // bytes of the blocks on the free list
    VornMemBlock* invalidBlock VORN_GUARDED_BY(lock) = nullptr;  // head of the free list; the pool owns these blocks
};

Pool& P() {
    static Pool* pool = new Pool;  // blocks outlive every user, including threads at exit
    return *pool;
}

// Counters saturate instead of overflowing.
void Add(std::atomic<std::int32_t>& counter, std::int32_t n) {
    std::int64_t next = static_cast<std::int64_t>(counter.load(std::memory_order_relaxed)) + n;
    if (next > std::numeric_limits<std::int32_t>::max()) next = std::numeric_limits<std::int32_t>::max();
    if (next < std::numeric_limits<std::int32_t>::min()) next = std::numeric_limits<std::int32_t>::min();
    counter.store(static_cast<std::int32_t>(next), std::memory_order_relaxed);
}

void DeleteChain(VornMemBlock* block) {
    while (block) {
        VornMemBlock* next = block->m_pNext;
        delete block;
        block = next;
    }
}
}  // namespace

VornMemBlock* VornMemBlock::AllockBlock(std::int64_t downloaded, std::int64_t downSize) {
    Pool& p = P();
    VornMemBlock* block = nullptr;
    {
        Detail::LockGuard lock(p.lock);
        if (p.invalidBlock) {
            block = p.invalidBlock;
            p.invalidBlock = block->m_pNext;
            Add(p.useSize, blockSize);
            Add(p.freeSize, -blockSize);
        }
    }
    if (!block) {
        auto made = std::make_unique<VornMemBlock>();
        made->data.assign(blockSize, 0);
        Detail::LockGuard lock(p.lock);
        block = made.release();  // the caller's until FreeBlock
        Add(p.curSize, blockSize);
        Add(p.useSize, blockSize);
    }
    block->downloaded = downloaded;
    block->downSize = downSize;
    block->resFile = nullptr;
    return block;
}

void VornMemBlock::FreeBlock(VornMemBlock* block) {
    if (!block || block->data.empty()) return;
    block->resFile = nullptr;
    Pool& p = P();
    VornMemBlock* surplus = nullptr;  // blocks the free list gives back
    {
        Detail::LockGuard lock(p.lock);
        Add(p.useSize, -blockSize);
        block->m_pNext = p.invalidBlock;
        p.invalidBlock = block;
        Add(p.freeSize, blockSize);
        // The free list keeps no more than is in use: what a peak left over goes back.
        while (p.invalidBlock && p.freeSize.load(std::memory_order_relaxed) > p.useSize.load(std::memory_order_relaxed)) {
            VornMemBlock* head = p.invalidBlock;
            p.invalidBlock = head->m_pNext;
            head->m_pNext = surplus;
            surplus = head;
            Add(p.freeSize, -blockSize);
        }
    }
    DeleteChain(surplus);
}

bool VornMemBlock::WaitBlock(std::int32_t maxSize) { return P().useSize.load(std::memory_order_relaxed) >= maxSize; }

void VornMemBlock::Clear() {
    Pool& p = P();
    VornMemBlock* list = nullptr;
    {
        Detail::LockGuard lock(p.lock);
        list = p.invalidBlock;
        p.invalidBlock = nullptr;
        p.freeSize.store(0, std::memory_order_relaxed);
    }
    DeleteChain(list);
}

VornMemBlock* VornMemBlock::Reverse(VornMemBlock* block) {
    VornMemBlock* previous = nullptr;
    while (block) {
        VornMemBlock* next = block->m_pNext;
        block->m_pNext = previous;
        previous = block;
        block = next;
    }
    return previous;
}

std::int32_t VornMemBlock::CurBlockMemSize() { return P().curSize.load(); }
std::int32_t VornMemBlock::UseBlockMemSize() { return P().useSize.load(); }
std::int32_t VornMemBlock::HeldBlockMemSize() {
    Pool& p = P();
    return p.useSize.load() + p.freeSize.load();
}

}  // namespace VornSys::Download
