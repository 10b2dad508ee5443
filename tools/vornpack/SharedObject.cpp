#include "tools/vornpack/SharedObject.h"

#include <elf.h>
#include <link.h>

#include <cstring>

namespace VornPack {
namespace {

#if defined(__x86_64__)
constexpr unsigned kMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr unsigned kMachine = EM_AARCH64;
#elif defined(__i386__)
constexpr unsigned kMachine = EM_386;
#elif defined(__arm__)
constexpr unsigned kMachine = EM_ARM;
#elif defined(__riscv)
constexpr unsigned kMachine = EM_RISCV;
#elif defined(__powerpc64__)
constexpr unsigned kMachine = EM_PPC64;
#elif defined(__s390x__)
constexpr unsigned kMachine = EM_S390;
#else
#error "the machine's ELF architecture is not known here"
#endif

constexpr unsigned char kClass = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
constexpr unsigned char kData = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ELFDATA2LSB : ELFDATA2MSB;

}  // namespace

bool IsLoadableSharedObject(std::span<const uint8_t> bytes) {
    ElfW(Ehdr) h;
    if (bytes.size() < sizeof h) return false;
    std::memcpy(&h, bytes.data(), sizeof h);
    const unsigned char* id = h.e_ident;
    if (std::memcmp(id, ELFMAG, SELFMAG) != 0 || id[EI_CLASS] != kClass || id[EI_DATA] != kData ||
        id[EI_VERSION] != EV_CURRENT || (id[EI_OSABI] != ELFOSABI_SYSV && id[EI_OSABI] != ELFOSABI_GNU))
        return false;
    if (h.e_type != ET_DYN || h.e_machine != kMachine || h.e_version != EV_CURRENT) return false;
    if (h.e_phentsize != sizeof(ElfW(Phdr)) || h.e_phnum == 0 || h.e_phoff > bytes.size()) return false;
    return (bytes.size() - h.e_phoff) / sizeof(ElfW(Phdr)) >= h.e_phnum;
}

}  // namespace VornPack
