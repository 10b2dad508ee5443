#pragma once
#include <cstdint>
#include <span>

namespace VornPack {

// Whether `bytes` begin as a shared object the dynamic loader of this machine would take: ELF
// mark, this machine's class, byte order, system ABI and architecture, a shared-object type and
// program headers of the expected size inside the bytes. A wrong password's output fails this.
bool IsLoadableSharedObject(std::span<const uint8_t> bytes);

}  // namespace VornPack
