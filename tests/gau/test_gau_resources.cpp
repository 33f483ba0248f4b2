// Reads each built .gau file's resource section and checks that it carries exactly the
// resources its resource script lists, by type and id, with the bytes of the committed
// files (bitmaps without their 14-byte file header, as Windows stores them).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A missing or unreadable file leaves the stream failed, so both iterators compare equal and the
// result is an empty vector. The test reads that as "not built", and a script's file that cannot
// be read yields empty bytes that then differ from the resource.
std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Both readers throw instead of reading past the buffer. memcpy keeps the host's byte order, which
// matches the PE format's little-endian fields only on a little-endian machine.
uint32_t u32(const std::vector<uint8_t>& b, size_t at) {
    if (at + 4 > b.size()) throw std::runtime_error("read past the end");
    uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}
uint16_t u16(const std::vector<uint8_t>& b, size_t at) {
    if (at + 2 > b.size()) throw std::runtime_error("read past the end");
    uint16_t v;
    std::memcpy(&v, b.data() + at, 2);
    return v;
}

struct Key {
    std::string type;  // "BITMAP" or a named type
    uint32_t id;
    // Keys compare by type first, then by id, so ("BITMAP", 5) sorts before ("WAVE", 1).
    bool operator<(const Key& o) const { return type != o.type ? type < o.type : id < o.id; }
};

// type -> id -> bytes, from the PE resource directory (three levels: type, name, language).
std::map<Key, std::vector<uint8_t>> peResources(const std::vector<uint8_t>& pe) {
    // The offset at 0x3C points to the "PE\0\0" signature. The file header follows it, so the
    // section count is at +6 and the optional header's size at +20, and the optional header starts
    // at +24. Offset 96 is where the data directories begin in a PE32 optional header; entry 2 (8
    // bytes each) is the resource directory, whose first field is its RVA.
    uint32_t header = u32(pe, 0x3C);
    uint16_t sections = u16(pe, header + 6);
    uint16_t optionalSize = u16(pe, header + 20);
    size_t optional = header + 24;
    uint32_t rsrcRva = u32(pe, optional + 96 + 2 * 8);
    size_t table = optional + optionalSize;
    // Translates an RVA to a file offset by finding the 40-byte section header whose range covers
    // it. Within a header, VirtualSize is at +8, VirtualAddress at +12 and PointerToRawData at
    // +20.
    auto fileOffset = [&](uint32_t rva) -> size_t {
        for (uint16_t i = 0; i < sections; ++i) {
            size_t s = table + i * 40;
            uint32_t va = u32(pe, s + 12), size = u32(pe, s + 8), raw = u32(pe, s + 20);
            if (rva >= va && rva < va + size) return raw + (rva - va);
        }
        throw std::runtime_error("address outside every section");
    };
    std::map<Key, std::vector<uint8_t>> found;
    // With no resource directory the map is empty, and the size check in the test then fails.
    if (!rsrcRva) return found;
    size_t base = fileOffset(rsrcRva);
    // A directory has a 16-byte header with its named-entry count at +12 and its id-entry count at
    // +14. The 8-byte entries follow: the name or id, then an offset whose high bit marks a
    // subdirectory, relative to the resource section's start.
    auto entries = [&](size_t dir) {
        std::vector<std::pair<uint32_t, uint32_t>> list;
        uint16_t count = u16(pe, dir + 12) + u16(pe, dir + 14);
        for (uint16_t i = 0; i < count; ++i) list.push_back({u32(pe, dir + 16 + i * 8), u32(pe, dir + 20 + i * 8)});
        return list;
    };
    for (auto [typeName, typeDir] : entries(base)) {
        // The version block every module carries is checked by the version tests; the scripts
        // list the gauge's own bitmaps and sounds.
        if (typeName == 16) continue;
        std::string type;
        // A set high bit means a string name: a count followed by that many UTF-16 units. Only the
        // low byte of each unit is kept, so an ASCII name such as WAVE comes out as written.
        if (typeName & 0x80000000u) {
            size_t at = base + (typeName & 0x7FFFFFFFu);
            for (uint16_t k = 0, n = u16(pe, at); k < n; ++k) type += char(u16(pe, at + 2 + 2 * k));
        } else {
            // Id 2 is the standard bitmap type. Other numeric types become "type N", which never
            // match a script key, so they only show up in the count check.
            type = typeName == 2 ? "BITMAP" : "type " + std::to_string(typeName);
        }
        // The second level gives the resource id and the third its languages. If an id has several
        // languages, each overwrites the same key, so only the last is kept.
        for (auto [name, nameDir] : entries(base + (typeDir & 0x7FFFFFFFu)))
            for (auto [language, dataEntry] : entries(base + (nameDir & 0x7FFFFFFFu))) {
                (void)language;
                // A data entry holds an RVA at +0, which needs fileOffset, and a size at +4. This
                // differs from directory offsets, which are relative to base.
                size_t entry = base + dataEntry;
                size_t at = fileOffset(u32(pe, entry));
                uint32_t size = u32(pe, entry + 4);
                if (at + size > pe.size()) throw std::runtime_error("resource past the end of the file");
                found[{type, name}] = std::vector<uint8_t>(pe.begin() + long(at), pe.begin() + long(at + size));
            }
    }
    return found;
}

// Only lines of the form ID BITMAP "file" or ID WAVE "file" count; every other line is skipped.
// The id must start with digits, because stoul throws on a symbolic id. The file keeps its path
// less the first and last characters, the quotes: "a/b.bmp" becomes a/b.bmp under PROJECT_DIR.
std::map<Key, std::vector<uint8_t>> scriptResources(const std::string& script) {
    std::map<Key, std::vector<uint8_t>> listed;
    std::ifstream in(script);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string id, type, file;
        if (!(words >> id >> type >> file) || (type != "BITMAP" && type != "WAVE")) continue;
        std::vector<uint8_t> bytes = readFile(PROJECT_DIR "/" + file.substr(1, file.size() - 2));
        // A file shorter than 14 bytes keeps all its bytes.
        if (type == "BITMAP" && bytes.size() >= 14) bytes.erase(bytes.begin(), bytes.begin() + 14);
        listed[{type, uint32_t(std::stoul(id))}] = bytes;
    }
    return listed;
}

struct Case {
    const char* module;
    const char* script;
};

class GauResources : public ::testing::TestWithParam<Case> {};

// Equal sizes and every listed key found with equal bytes together mean the module carries exactly
// the listed set.
TEST_P(GauResources, CarryExactlyTheScriptsResources) {
    const Case& c = GetParam();
    std::vector<uint8_t> pe = readFile(std::string(DIST_DIR "/") + c.module + ".gau");
    if (pe.empty()) GTEST_SKIP() << c.module << ".gau is not built";
    auto listed = scriptResources(std::string(PROJECT_DIR "/") + c.script);
    ASSERT_FALSE(listed.empty()) << "no resources read from " << c.script;
    auto carried = peResources(pe);
    EXPECT_EQ(carried.size(), listed.size());
    for (auto& [key, bytes] : listed) {
        auto it = carried.find(key);
        // ASSERT stops at the first missing key.
        ASSERT_NE(it, carried.end()) << c.module << " lacks " << key.type << " " << key.id;
        EXPECT_EQ(it->second, bytes) << c.module << " " << key.type << " " << key.id << " differs from its file";
    }
}

INSTANTIATE_TEST_SUITE_P(Modules, GauResources,
                         ::testing::Values(Case{"altimeter_pair", "altimeter/altimeter_pair.rc"},
                                           Case{"engine_set", "engines/engine_set.rc"},
                                           Case{"cowl_flaps", "cowlflaps/cowl_flaps.rc"},
                                           Case{"fo_overhead", "overhead/fo_overhead.rc"},
                                           Case{"captain_overhead", "overhead/captain_overhead.rc"}),
                         [](const auto& info) { return std::string(info.param.module); });

}  // namespace
