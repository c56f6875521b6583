#include "common/platform/elf_section.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {
// Sections larger than this are not version blocks; refuse rather than allocate.
constexpr uint64_t kMaxSection = 1u << 20;

class FileReader {
public:
    explicit FileReader(const char* path) : fd_(open(path, O_RDONLY | O_CLOEXEC)) {
        struct stat st;
        if (fd_ >= 0 && fstat(fd_, &st) == 0 && S_ISREG(st.st_mode)) size_ = static_cast<uint64_t>(st.st_size);
    }
    ~FileReader() {
        if (fd_ >= 0) close(fd_);
    }
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    // Reads exactly length bytes at offset, which must lie inside the file.
    bool Read(uint64_t offset, void* out, uint64_t length) const {
        if (fd_ < 0 || offset > size_ || length > size_ - offset) return false;
        auto* bytes = static_cast<char*>(out);
        uint64_t done = 0;
        while (done < length) {
            ssize_t got = pread(fd_, bytes + done, length - done, static_cast<off_t>(offset + done));
            if (got <= 0) return false;
            done += static_cast<uint64_t>(got);
        }
        return true;
    }

    uint64_t Size() const { return size_; }

private:
    int fd_;
    uint64_t size_ = 0;
};

bool ReadHeader(const FileReader& file, uint64_t offset, uint16_t entrySize, uint64_t index, Elf64_Shdr& out) {
    // Extra bytes of a larger entry size are skipped; a smaller one cannot hold a header.
    if (entrySize < sizeof(Elf64_Shdr)) return false;
    return file.Read(offset + index * entrySize, &out, sizeof out);
}
}  // namespace

bool PlatformReadElfSection(const char* path, const char* sectionName, std::string& out) {
    out.clear();
    if (path == nullptr || sectionName == nullptr) return false;
    FileReader file(path);
    Elf64_Ehdr eh;
    if (!file.Read(0, &eh, sizeof eh)) return false;
    if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64 ||
        eh.e_ident[EI_DATA] != ELFDATA2LSB || eh.e_shoff == 0 || eh.e_shentsize < sizeof(Elf64_Shdr))
        return false;

    uint64_t count = eh.e_shnum;
    uint64_t stringIndex = eh.e_shstrndx;
    if (count == 0 || stringIndex == SHN_XINDEX) {
        // Large tables keep their real count and string index in the first entry.
        Elf64_Shdr first;
        if (!ReadHeader(file, eh.e_shoff, eh.e_shentsize, 0, first)) return false;
        if (count == 0) count = first.sh_size;
        if (stringIndex == SHN_XINDEX) stringIndex = first.sh_link;
    }
    // The whole table must lie inside the file, not only the entries looked at.
    if (count == 0 || stringIndex >= count || eh.e_shoff > file.Size() ||
        count > (file.Size() - eh.e_shoff) / eh.e_shentsize)
        return false;

    Elf64_Shdr strings;
    if (!ReadHeader(file, eh.e_shoff, eh.e_shentsize, stringIndex, strings) || strings.sh_type == SHT_NOBITS ||
        strings.sh_size > kMaxSection)
        return false;
    std::vector<char> names(strings.sh_size);
    if (!file.Read(strings.sh_offset, names.data(), names.size())) return false;

    const size_t wantedLength = std::strlen(sectionName);
    for (uint64_t i = 1; i < count; ++i) {
        Elf64_Shdr sh;
        if (!ReadHeader(file, eh.e_shoff, eh.e_shentsize, i, sh)) return false;
        // The name must lie inside the string table, terminator included.
        if (sh.sh_name >= names.size() || names.size() - sh.sh_name < wantedLength + 1 ||
            std::memcmp(names.data() + sh.sh_name, sectionName, wantedLength + 1) != 0)
            continue;
        if (sh.sh_type == SHT_NOBITS || sh.sh_size > kMaxSection) return false;
        out.resize(sh.sh_size);
        if (!file.Read(sh.sh_offset, out.data(), sh.sh_size)) {
            out.clear();
            return false;
        }
        return true;
    }
    return false;
}
