// Module file look-up and the checks a file passes before the loader maps it. The ELF and PE
// headers are read by hand, field by field at their offsets, so both builds check both kinds.
// Uses: platform/.
#include "host/core/module_file.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string_view>

#include "platform/win.h"

#if !defined(_WIN32)
#include <unistd.h>
#endif

namespace host {

namespace {

namespace fs = std::filesystem;

// The file's bytes, with reads that say whether the field lies inside.
class Bytes {
public:
    explicit Bytes(std::vector<char> data) : data_(std::move(data)) {}
    uint64_t size() const { return data_.size(); }
    // offset + length <= size, without the sum wrapping for nonsense headers.
    bool fits(uint64_t offset, uint64_t length) const { return offset <= size() && length <= size() - offset; }
    template <typename T>
    bool read(uint64_t offset, T& out) const {
        // A read that would run past the end leaves out unchanged and returns false. Callers that
        // ignore the result keep the zero they initialised.
        if (!fits(offset, sizeof(T))) return false;
        std::memcpy(&out, data_.data() + offset, sizeof(T));  // both formats are little-endian, as the host
        return true;
    }
    // A NUL-terminated name starting at offset, ending before `end`.
    std::optional<std::string_view> name(uint64_t offset, uint64_t end) const {
        // The name must end with a NUL before `end`. An offset at or past end, or no NUL in range,
        // gives no name.
        if (end > size() || offset >= end) return std::nullopt;
        const char* start = data_.data() + offset;
        const void* nul = std::memchr(start, 0, end - offset);
        if (!nul) return std::nullopt;
        return std::string_view(start, size_t(static_cast<const char*>(nul) - start));
    }
    // at() does no bounds check; kindOf calls it only after checking the size.
    const char* at(uint64_t offset) const { return data_.data() + offset; }

private:
    std::vector<char> data_;
};

enum class Kind { elf64, pe32, other };

// ELF files are recognised by their four-byte magic and by byte 4, the class, where 2 marks
// 64-bit; any other class counts as other. PE files are recognised by the two-byte signature
// alone, and checkPe checks the rest.
Kind kindOf(const Bytes& b) {
    if (b.size() >= 4 && std::memcmp(b.at(0), "\x7f" "ELF", 4) == 0) {
        uint8_t cls = 0;
        b.read(4, cls);
        return cls == 2 ? Kind::elf64 : Kind::other;
    }
    if (b.size() >= 2 && std::memcmp(b.at(0), "MZ", 2) == 0) return Kind::pe32;
    return Kind::other;
}

// checkElf and checkPe both count matches of these names among exported symbols and pass a file
// with at least two.
constexpr const char* exportedRecords[] = {"Linkage", "ImportTable"};

// ---- ELF: an x86-64 shared object ----

bool checkElf(const Bytes& b, std::string& why) {
    uint16_t type = 0, machine = 0, phentsize = 0, phnum = 0, shentsize = 0, shnum = 0;
    uint64_t phoff = 0, shoff = 0;
    // These are the ELF64 header's type, machine, the program and section header offsets, their
    // entry sizes and their counts. A file shorter than the header fails here.
    if (!b.read(16, type) || !b.read(18, machine) || !b.read(32, phoff) || !b.read(40, shoff) ||
        !b.read(54, phentsize) || !b.read(56, phnum) || !b.read(58, shentsize) || !b.read(60, shnum)) {
        why = "the file is incomplete (shorter than its ELF header)";
        return false;
    }
    if (type != 3 /* shared object */ || machine != 62 /* x86-64 */) {
        why = "it is not an x86-64 shared library";
        return false;
    }
    // The entry sizes must be 56 and 64 so that the fixed field offsets below hold, and both
    // tables must lie inside the file. Widening the count to 64 bits keeps count times size from
    // wrapping.
    if (phentsize != 56 || !b.fits(phoff, uint64_t(phnum) * phentsize) || shentsize != 64 ||
        !b.fits(shoff, uint64_t(shnum) * shentsize)) {
        why = "the file is incomplete (" + std::to_string(b.size()) + " bytes, less than its headers describe)";
        return false;
    }
    // Every load and dynamic segment must lie wholly in the file. The reads need no result check
    // because the whole table was checked to fit.
    for (uint16_t i = 0; i < phnum; ++i) {
        const uint64_t at = phoff + uint64_t(i) * phentsize;
        uint32_t segmentType = 0;
        uint64_t offset = 0, fileSize = 0;
        b.read(at, segmentType);
        b.read(at + 8, offset);
        b.read(at + 32, fileSize);
        if ((segmentType == 1 /* load */ || segmentType == 2 /* dynamic */) && !b.fits(offset, fileSize)) {
            why = "the file is incomplete (" + std::to_string(b.size()) + " bytes, less than its headers describe)";
            return false;
        }
    }
    // The dynamic symbol table and its names: both records must be defined there.
    for (uint16_t i = 0; i < shnum; ++i) {
        // Section header fields: type at 4, file offset at 24, size at 32, link at 40 and entry
        // size at 56.
        const uint64_t at = shoff + uint64_t(i) * shentsize;
        uint32_t sectionType = 0, link = 0;
        uint64_t offset = 0, size = 0, entrySize = 0;
        b.read(at + 4, sectionType);
        b.read(at + 24, offset);
        b.read(at + 32, size);
        b.read(at + 40, link);
        b.read(at + 56, entrySize);
        if (sectionType != 11 /* dynamic symbols */) continue;
        uint64_t namesOffset = 0, namesSize = 0;
        // The symbol table's link names its string table section, whose offset and size come from
        // that section's own header. Symbols must be 24-byte entries, and the string table must
        // lie in the file.
        if (link >= shnum || entrySize != 24 || !b.fits(offset, size) ||
            !b.read(shoff + uint64_t(link) * shentsize + 24, namesOffset) ||
            !b.read(shoff + uint64_t(link) * shentsize + 32, namesSize) || !b.fits(namesOffset, namesSize)) {
            why = "the file is incomplete (its symbol table lies outside it)";
            return false;
        }
        int found = 0;
        // Each symbol gives its name offset at 0 and its section index at 6. Each name is read
        // within the string table's bounds.
        for (uint64_t s = 0; s + entrySize <= size; s += entrySize) {
            uint32_t nameOffset = 0;
            uint16_t sectionIndex = 0;
            b.read(offset + s, nameOffset);
            b.read(offset + s + 6, sectionIndex);
            if (sectionIndex == 0) continue;  // undefined: imported, not exported
            const auto name = b.name(namesOffset + nameOffset, namesOffset + namesSize);
            for (const char* wanted : exportedRecords)
                if (name && *name == wanted) ++found;
        }
        if (found >= 2) return true;
        // Only the first dynamic symbol table is examined. With fewer than two matches the loop
        // ends and the file is refused.
        break;
    }
    why = "it does not export Linkage and ImportTable, so it holds no gauge";
    return false;
}

// ---- PE: a 32-bit Windows DLL ----

struct Section {
    uint32_t virtualAddress, virtualSize, rawOffset, rawSize;
};

bool checkPe(const Bytes& b, std::string& why) {
    const std::string incomplete =
        "the file is incomplete (" + std::to_string(b.size()) + " bytes, less than its headers describe)";
    uint32_t peOffset = 0, signature = 0;
    uint16_t machine = 0, sectionCount = 0, optionalSize = 0, characteristics = 0, magic = 0;
    // The offset at 0x3C locates the PE header. The signature, machine, section count, optional
    // header size, characteristics and optional header magic follow at fixed distances from it.
    if (!b.read(0x3C, peOffset) || !b.read(peOffset, signature) || !b.read(uint64_t(peOffset) + 4, machine) ||
        !b.read(uint64_t(peOffset) + 6, sectionCount) || !b.read(uint64_t(peOffset) + 20, optionalSize) ||
        !b.read(uint64_t(peOffset) + 22, characteristics) || !b.read(uint64_t(peOffset) + 24, magic)) {
        why = incomplete;
        return false;
    }
    // Together these values identify a 32-bit Windows DLL, as the message says; any mismatch
    // refuses the file.
    if (signature != 0x00004550 || machine != 0x14C || magic != 0x10B || !(characteristics & 0x2000)) {
        why = "it is not a 32-bit Windows DLL";
        return false;
    }
    // The optional header starts 24 bytes after the PE header, and the section table follows it at
    // the size the header declares.
    const uint64_t optional = uint64_t(peOffset) + 24, table = optional + optionalSize;
    uint32_t directoryCount = 0, exportRva = 0;
    // Offset 92 of the 32-bit optional header holds the number of data directories. The whole
    // section table, 40 bytes per section, must fit in the file.
    if (!b.read(optional + 92, directoryCount) || !b.fits(table, uint64_t(sectionCount) * 40)) {
        why = incomplete;
        return false;
    }
    std::vector<Section> sections;
    for (uint16_t i = 0; i < sectionCount; ++i) {
        Section s{};
        const uint64_t at = table + uint64_t(i) * 40;
        b.read(at + 8, s.virtualSize);
        b.read(at + 12, s.virtualAddress);
        b.read(at + 16, s.rawSize);
        b.read(at + 20, s.rawOffset);
        // A section with raw data must lie in the file. One with none is kept but never matches in
        // fileOffset, since no RVA is less than zero bytes into it.
        if (s.rawSize && !b.fits(s.rawOffset, s.rawSize)) {
            why = incomplete;
            return false;
        }
        sections.push_back(s);
    }
    // A relative address to its place in the file, with the room left in its section.
    auto fileOffset = [&](uint32_t rva, uint64_t& offset, uint64_t& room) {
        for (const Section& s : sections)
            if (rva >= s.virtualAddress && rva - s.virtualAddress < s.rawSize) {
                offset = uint64_t(s.rawOffset) + (rva - s.virtualAddress);
                room = s.rawSize - (rva - s.virtualAddress);
                return true;
            }
        return false;
    };
    uint64_t directory = 0, room = 0;
    uint32_t nameCount = 0, namesRva = 0;
    // The export directory is the first data directory, with its RVA at offset 96. It must map
    // into a section with room for its 40 bytes, from which the name count at 24 and the name
    // array's RVA at 32 are read.
    if (directoryCount >= 1 && b.read(optional + 96, exportRva) && exportRva && fileOffset(exportRva, directory, room) &&
        room >= 40 && b.read(directory + 24, nameCount) && b.read(directory + 32, namesRva)) {
        uint64_t names = 0, namesRoom = 0;
        int found = 0;
        // The array of 4-byte name RVAs must fit in its section's room. A name that cannot be read
        // or mapped is skipped rather than refused.
        if (fileOffset(namesRva, names, namesRoom) && uint64_t(nameCount) * 4 <= namesRoom)
            for (uint32_t i = 0; i < nameCount; ++i) {
                uint32_t nameRva = 0;
                uint64_t nameAt = 0, nameRoom = 0;
                if (!b.read(names + uint64_t(i) * 4, nameRva) || !fileOffset(nameRva, nameAt, nameRoom)) continue;
                // Each name is bounded by the end of the section it maps into.
                const auto name = b.name(nameAt, nameAt + nameRoom);
                for (const char* wanted : exportedRecords)
                    if (name && *name == wanted) ++found;
            }
        if (found >= 2) return true;
    }
    why = "it does not export Linkage and ImportTable, so it holds no gauge";
    return false;
}

}  // namespace

bool checkModuleFile(const std::string& path, std::string& error, ModuleKind wantedKind) {
    auto refuse = [&](const std::string& why) {
        error = "cannot load module " + path + ": " + why;
        return false;
    };
    std::error_code failed;
    const fs::file_status status = fs::status(path, failed);
    // A failure to read the status is reported as a missing file.
    if (failed || status.type() == fs::file_type::not_found) return refuse("no such file");
    if (status.type() == fs::file_type::directory) return refuse("it is a directory");
    if (status.type() != fs::file_type::regular) return refuse("it is not a regular file");
    const uintmax_t size = fs::file_size(path, failed);
    if (failed) return refuse("its size cannot be read");
    if (size == 0) return refuse("the file is empty");
    if (size > maxModuleFileBytes)
        return refuse("the file is " + std::to_string(size) + " bytes, more than a module's " +
                      std::to_string(maxModuleFileBytes) + "");
    std::ifstream in(path, std::ios::binary);
    // The whole file is read into memory, and maxModuleFileBytes bounds how much.
    std::vector<char> data(static_cast<size_t>(size));
    if (!in || !in.read(data.data(), std::streamsize(size))) return refuse("it cannot be read");
    const Bytes bytes(std::move(data));
    std::string why;
    // Any wanted kind other than windowsDll expects a 64-bit ELF library.
    const Kind wanted = wantedKind == ModuleKind::windowsDll ? Kind::pe32 : Kind::elf64;
    const char* other = wantedKind == ModuleKind::windowsDll
                            ? "a native shared library; this Windows build loads the .gau files"
                            : "a Windows module; this native build loads the .so twins of the .gau files";
    const Kind kind = kindOf(bytes);
    if (kind == Kind::other) return refuse("it is neither a shared library nor a Windows DLL");
    // A file in the other build's format gets a message naming what it is and what this build
    // loads.
    if (kind != wanted) return refuse(std::string("it is ") + other);
    const bool ok = kind == Kind::elf64 ? checkElf(bytes, why) : checkPe(bytes, why);
    return ok ? true : refuse(why);
}

const char* moduleExtension() {
#if defined(_WIN32)
    return ".gau";
#else
    return ".so";
#endif
}

std::string resolveModule(const std::string& nameOrPath, const std::vector<std::string>& dirs) {
    std::error_code failed;
    // A name with a slash or backslash, or ending in .so or .gau, is taken as a path and checked
    // as it stands, never searched for in dirs. So "gauges/clock" is not given an extension.
    const bool isPath = nameOrPath.find('/') != std::string::npos || nameOrPath.find('\\') != std::string::npos ||
                        nameOrPath.ends_with(".so") || nameOrPath.ends_with(".gau");
    if (isPath) return fs::exists(nameOrPath, failed) ? nameOrPath : std::string();
    if (nameOrPath.empty()) return {};
    // Folders are tried in order and the first existing file wins. For name "clock" and folder
    // "dist", the native build tries "dist/clock.so".
    for (const std::string& dir : dirs) {
        std::string path = dir + "/" + nameOrPath + moduleExtension();
        if (fs::exists(path, failed)) return path;
    }
    return {};
}

std::string moduleName(const std::string& path) {
    size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // Only the last extension is removed: "a/b.c.so" gives "b.c", and a name without a dot is
    // returned whole.
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

std::vector<std::string> defaultModuleDirs(const char* argv0) {
    std::string program;
#if defined(_WIN32)
    char path[1024];
    // On Windows the executable's own path is used instead of argv0. If the call fails it returns
    // 0, leaving program empty and the folder ".".
    DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    program.assign(path, n);
    (void)argv0;
#else
    char path[4096];
    // readlink does not terminate its result, so the string is built from the returned length.
    // When it fails argv0 is used, and when that is null too, the current folder.
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    program = n > 0 ? std::string(path, size_t(n)) : std::string(argv0 ? argv0 : "");
#endif
    size_t slash = program.find_last_of("/\\");
    std::string dir = slash == std::string::npos ? "." : program.substr(0, slash);
    // The search goes to the program's folder, then dist two levels above it, then dist in the
    // current folder. For /opt/x/bin/panelhost that is /opt/x/bin, /opt/x/bin/../../dist, then
    // dist.
    return {dir, dir + "/../../dist", "dist"};
}

}  // namespace host
