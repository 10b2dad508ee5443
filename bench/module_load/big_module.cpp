// A module whose image is mostly one large read-only array (the blob named at build time).
#include <cstddef>
#include <cstdint>

#include "engine/modules/ModuleEntry.h"

extern "C" const uint8_t vorn_bench_blob[];

__asm__(".section .rodata\n"
        ".balign 64\n"
        ".type vorn_bench_blob, @object\n"
        "vorn_bench_blob:\n"
        ".incbin \"" VORN_BENCH_BLOB "\"\n"
        ".size vorn_bench_blob, . - vorn_bench_blob\n"
        ".previous\n");

// Reads the first and the last byte, so the array is part of the image and reachable.
VORN_MODULE_ENTRY() {
    const volatile uint8_t* blob = vorn_bench_blob;
    unsigned sum = blob[0] + blob[VORN_BENCH_BLOB_BYTES - 1];
    return sum > 510 ? 1 : 0;
}
