/*
 * Reads the ELF identification bytes to choose the 32- or 64-bit layout. It then finds the
 * furthest byte reached by the header, the program and section header tables, and each loadable or
 * dynamic segment, and compares that with the file size. Unopenable or non-ELF files yield no
 * message.
 */
#include "ffglhost/elf_extent.h"

#include <elf.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <vector>

namespace ffglhost {
namespace {

template <typename Header, typename ProgramHeader>
std::optional<std::string> checkExtent(std::ifstream& file, uint64_t size) {
    Header header{};
    file.seekg(0);
    if (!file.read(reinterpret_cast<char*>(&header), sizeof header))
        return "the file is cut short: it ends inside its ELF header";
    uint64_t reach = sizeof header;
    // Widening to 64 bits keeps the product from overflowing: e_phoff 64 with 9 entries of 56
    // bytes gives an end of 568.
    const uint64_t programEnd = header.e_phoff + uint64_t{header.e_phnum} * header.e_phentsize;
    reach = std::max(reach, programEnd);
    if (header.e_shnum > 0)
        reach = std::max<uint64_t>(reach, header.e_shoff + uint64_t{header.e_shnum} * header.e_shentsize);
    // Segments are read only when the table lies inside the file and its entry size matches this
    // layout; otherwise only the table's extent counts.
    if (programEnd <= size && header.e_phentsize == sizeof(ProgramHeader)) {
        std::vector<ProgramHeader> segments(header.e_phnum);
        file.seekg(static_cast<std::streamoff>(header.e_phoff));
        if (file.read(reinterpret_cast<char*>(segments.data()),
                      static_cast<std::streamsize>(segments.size() * sizeof(ProgramHeader)))) {
            // Only PT_LOAD and PT_DYNAMIC count, each ending at offset plus p_filesz, the bytes
            // actually taken from the file.
            for (const ProgramHeader& segment : segments)
                if (segment.p_type == PT_LOAD || segment.p_type == PT_DYNAMIC)
                    reach = std::max<uint64_t>(reach, segment.p_offset + segment.p_filesz);
        }
    }
    // A reach equal to the size means the file is complete; one byte more gives the message.
    if (reach <= size) return std::nullopt;
    return "the file is cut short: its ELF headers reach " + std::to_string(reach) + " bytes, it holds " +
           std::to_string(size);
}

}  // namespace

std::optional<std::string> elfShortfall(const std::string& path) {
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file) return std::nullopt;
    const auto end = file.tellg();
    // A failed tellg yields no message, as an unopenable file does.
    if (end < 0) return std::nullopt;
    const uint64_t size = static_cast<uint64_t>(end);
    unsigned char ident[EI_NIDENT] = {};
    file.seekg(0);
    if (!file.read(reinterpret_cast<char*>(ident), sizeof ident) || std::memcmp(ident, ELFMAG, SELFMAG) != 0)
        return std::nullopt;
    if (ident[EI_CLASS] == ELFCLASS64) return checkExtent<Elf64_Ehdr, Elf64_Phdr>(file, size);
    if (ident[EI_CLASS] == ELFCLASS32) return checkExtent<Elf32_Ehdr, Elf32_Phdr>(file, size);
    return std::nullopt;
}

}  // namespace ffglhost
