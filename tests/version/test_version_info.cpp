// The version resource as a reader sees it: every native module's block read through the
// platform seam, the Windows build's .gau files carrying the same bytes, and malformed blocks
// refused without reading outside them. Uses host/version_info.h, the platform loader and
// GoogleTest. P9V_GAU_DIR names another folder of .gau files (the release test's unpacked
// archive); by default the Windows build's dist/.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/core/version_info.h"
#include "panel_modules.h"

using host::VersionInfo;
using Bytes = std::vector<uint8_t>;

namespace {

// A missing or unreadable file gives an empty vector, which the .gau test takes to mean the file
// was not built.
Bytes readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string copyrightLine() {
    std::ifstream in(LICENSE_FILE);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("Copyright ", 0) == 0) return line;
    return "";
}

std::string gauDir() {
    const char* dir = std::getenv("P9V_GAU_DIR");
    return dir && *dir ? dir : DIST_DIR;
}

// The module's version block as the native loader and resource stand-in give it.
Bytes nativeBlock(HMODULE module) {
    // Asks for the same type and id that peVersionBlock walks to, so the two blocks can be
    // compared byte for byte; a module without it gives an empty block.
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(16));
    if (!found) return {};
    auto* data = static_cast<const uint8_t*>(LockResource(LoadResource(module, found)));
    return Bytes(data, data + SizeofResource(module, found));
}

struct LoadedModule {
    // Loads MODULE_DIR/name.so; the handle stays null when loading fails, and only a loaded module
    // is freed.
    explicit LoadedModule(const std::string& name) : handle(LoadLibraryA((std::string(MODULE_DIR "/") + name + ".so").c_str())) {}
    ~LoadedModule() {
        if (handle) FreeLibrary(handle);
    }
    HMODULE handle;
};

// The data of resource type 16, id 1 in a PE file: the three directory levels (type, id,
// language) walked with every read checked against the file.
Bytes peVersionBlock(const Bytes& pe) {
    // Every read goes through u16, which throws before touching a byte past the end, so a cut or
    // corrupt .gau fails the test instead of reading outside the vector; values are little-endian.
    auto u16 = [&](size_t at) {
        if (at + 2 > pe.size()) throw std::runtime_error("read past the end of the file");
        return uint16_t(pe[at] | pe[at + 1] << 8);
    };
    auto u32 = [&](size_t at) { return uint32_t(u16(at) | uint32_t(u16(at + 2)) << 16); };
    size_t header = u32(0x3C), optional = header + 24, table = optional + u16(header + 20);
    uint32_t rsrc = u32(optional + 96 + 2 * 8);
    // Finds the section whose range, from its start address to start plus size, holds the address,
    // then adds the distance into it to the section's file position; e.g. an address 0x10 past the
    // start of a section stored at file offset 0x400 maps to 0x410.
    auto fileOffset = [&](uint32_t rva) -> size_t {
        for (uint16_t i = 0; i < u16(header + 6); ++i) {
            size_t s = table + i * 40;
            if (rva >= u32(s + 12) && rva < u32(s + 12) + u32(s + 8)) return u32(s + 20) + (rva - u32(s + 12));
        }
        throw std::runtime_error("address outside every section");
    };
    size_t base = fileOffset(rsrc);
    // One directory level, with eight-byte entries counted by the sum of two 16-bit counts; the
    // matching entry's second word, top bit cleared, is an offset from the resource base. An id of
    // 0 takes the first entry whatever its id.
    auto find = [&](size_t dir, uint32_t id) -> size_t {
        for (uint32_t i = 0, n = u16(dir + 12) + u16(dir + 14); i < n; ++i)
            if (id == 0 || u32(dir + 16 + i * 8) == id) return base + (u32(dir + 20 + i * 8) & 0x7FFFFFFFu);
        throw std::runtime_error("no resource " + std::to_string(id));
    };
    // Type, then id, then the first language entry, whose first word is the data's address and
    // second its size.
    size_t entry = find(find(find(base, 16), 1), 0);
    size_t at = fileOffset(u32(entry)), size = u32(entry + 4);
    // A size reaching past the file throws rather than copying beyond it.
    if (at + size > pe.size()) throw std::runtime_error("resource past the end of the file");
    return Bytes(pe.begin() + long(at), pe.begin() + long(at + size));
}

// Splits dotted text into at most four numbers, each cut to 16 bits, padded with zeros; e.g. "1.2"
// gives 1, 2, 0, 0 and "1.2.3.4.5" stops at 1, 2, 3, 4.
std::vector<uint16_t> versionParts(const std::string& text) {
    std::vector<uint16_t> parts;
    size_t at = 0;
    while (parts.size() < 4 && at <= text.size()) {
        size_t dot = text.find('.', at);
        parts.push_back(uint16_t(std::stoul(text.substr(at, dot - at))));
        if (dot == std::string::npos) break;
        at = dot + 1;
    }
    parts.resize(4, 0);
    return parts;
}

class ModuleVersion : public ::testing::TestWithParam<const char*> {};

TEST_P(ModuleVersion, NativeModuleCarriesTheProjectsVersionInformation) {
    const std::string name = GetParam();
    LoadedModule module(name);
    ASSERT_NE(module.handle, nullptr) << "cannot load " << name << ".so";
    VersionInfo info;
    std::string error;
    ASSERT_TRUE(host::readVersionInfo(module.handle, info, error)) << error;
    EXPECT_EQ(info.fileVersion, PROJECT_VERSION_TEXT) << "file version is the project's";
    EXPECT_EQ(info.productVersion, PROJECT_VERSION_TEXT) << "product version is the project's";
    std::vector<uint16_t> parts = versionParts(PROJECT_VERSION_TEXT);
    EXPECT_EQ(std::vector<uint16_t>(info.fixedFileVersion, info.fixedFileVersion + 4), parts) << "fixed file version";
    EXPECT_EQ(std::vector<uint16_t>(info.fixedProductVersion, info.fixedProductVersion + 4), parts)
        << "fixed product version";
    EXPECT_EQ(info.productName, PRODUCT_NAME);
    EXPECT_EQ(info.legalCopyright, copyrightLine()) << "the licence's copyright line";
    EXPECT_EQ(info.originalFilename, name + ".gau") << "the name the file ships under";
    EXPECT_NE(info.fileDescription.find("gauge"), std::string::npos) << "describes the gauge: " << info.fileDescription;
}

TEST_P(ModuleVersion, GauCarriesTheSameBlockAsTheNativeModule) {
    const std::string name = GetParam();
    Bytes pe = readFile(gauDir() + "/" + name + ".gau");
    // A missing .gau skips the case rather than failing it, so a build without the Windows files
    // still passes.
    if (pe.empty()) GTEST_SKIP() << gauDir() << "/" << name << ".gau is not built";
    Bytes fromGau = peVersionBlock(pe);
    LoadedModule module(name);
    ASSERT_NE(module.handle, nullptr);
    EXPECT_EQ(fromGau, nativeBlock(module.handle)) << "the .gau and the native module differ in their version block";
    VersionInfo gau, native;
    std::string error;
    ASSERT_TRUE(host::parseVersionInfo(fromGau.data(), fromGau.size(), gau, error)) << error;
    ASSERT_TRUE(host::readVersionInfo(module.handle, native, error)) << error;
    EXPECT_EQ(gau.fileDescription, native.fileDescription);
    EXPECT_EQ(gau.fileVersion, native.fileVersion);
    EXPECT_EQ(gau.originalFilename, native.originalFilename);
}

INSTANTIATE_TEST_SUITE_P(Modules, ModuleVersion, ::testing::ValuesIn(host::panelModules),
                         [](const auto& info) { return std::string(info.param); });

TEST(ModuleVersions, EveryModuleDescribesItself) {
    std::set<std::string> descriptions;
    for (const char* name : host::panelModules) {
        LoadedModule module(name);
        VersionInfo info;
        std::string error;
        ASSERT_TRUE(host::readVersionInfo(module.handle, info, error)) << name << ": " << error;
        // insert's second member is false for a description already seen, so two modules sharing
        // one description fail.
        EXPECT_TRUE(descriptions.insert(info.fileDescription).second) << name << " repeats " << info.fileDescription;
    }
}

// Malformed blocks, made from a real one. Offsets are found by the node's name so the cases
// follow the block if its strings change.
Bytes realBlock() {
    // The first panel module's block, copied out before the module is freed at return; empty when
    // the module cannot be loaded, which every caller asserts against.
    LoadedModule module(host::panelModules[0]);
    return module.handle ? nativeBlock(module.handle) : Bytes{};
}

// Returns the first even offset from 6 where the key appears as two-byte characters (each a byte
// of the key, then a zero byte), less 6, which is where the node with that name begins; e.g. a
// name at 100 gives 94. Throws when the name is absent, so a vanished node fails the case.
size_t nodeNamed(const Bytes& b, const std::string& key) {
    for (size_t at = 6; at + 2 * key.size() <= b.size(); at += 2) {
        bool match = true;
        for (size_t k = 0; k < key.size() && match; ++k) match = b[at + 2 * k] == key[k] && b[at + 2 * k + 1] == 0;
        if (match) return at - 6;
    }
    throw std::runtime_error("no node " + key);
}

// Writes v little-endian over two bytes already in the block; it never grows it.
void put16(Bytes& b, size_t at, uint16_t v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}

// change edits a real block in place; readable says whether parseVersionInfo must accept the
// result, and reason is printed when it does not.
struct Malformed {
    const char* name;
    std::function<void(Bytes&)> change;
    bool readable;
    const char* reason;
};

// change runs on each case's own fresh block, so nodeNamed finds offsets in the block being
// changed and no case sees another's edits.
const Malformed malformedCases[] = {
    {"empty", [](Bytes& b) { b.clear(); }, false, "no header at all"},
    {"header cut", [](Bytes& b) { b.resize(4); }, false, "the root header runs past the block"},
    {"longer than the resource", [](Bytes& b) { put16(b, 0, uint16_t(b.size() + 4)); }, false,
     "the root claims bytes the resource does not have"},
    {"shorter than a header", [](Bytes& b) { put16(b, 0, 4); }, false, "a length below six bytes"},
    {"name without end", [](Bytes& b) { put16(b, 0, 20); }, false, "the root ends inside its name"},
    {"wrong name", [](Bytes& b) { b[6 + 2 * 14] = 'X'; }, false, "the root is not VS_VERSION_INFO"},
    {"fixed part short", [](Bytes& b) { put16(b, 2, 40); }, false, "a fixed part of 40 bytes"},
    {"fixed part past the end", [](Bytes& b) { put16(b, 0, 60); }, false, "the root ends inside its fixed part"},
    {"wrong signature", [](Bytes& b) { b[40] ^= 0xFF; }, false, "the fixed part's signature is wrong"},
    {"group past the root", [](Bytes& b) { put16(b, nodeNamed(b, "StringFileInfo"), 0x7FFF); }, false,
     "StringFileInfo runs past the root"},
    {"string past its table", [](Bytes& b) { put16(b, nodeNamed(b, "FileVersion"), 0x7FFF); }, false,
     "a string runs past its table"},
    {"string of length zero", [](Bytes& b) { put16(b, nodeNamed(b, "FileVersion"), 0); }, false,
     "a node of length zero would never end the walk"},
    {"padding after the block", [](Bytes& b) { b.insert(b.end(), 4, 0); }, true,
     "a resource rounded up with zeros is still readable"},
    {"no string table", [](Bytes& b) { b.resize(92); put16(b, 0, 92); }, true,
     "the fixed part alone is a valid block, with no strings"},
};

// Lets GoogleTest print a case by its name rather than its bytes; it is found by
// argument-dependent lookup in this namespace.
void PrintTo(const Malformed& c, std::ostream* os) { *os << c.name; }

class MalformedBlock : public ::testing::TestWithParam<Malformed> {};

TEST_P(MalformedBlock, ReadOrRefusedAsExpected) {
    const Malformed& c = GetParam();
    Bytes block = realBlock();
    ASSERT_FALSE(block.empty()) << "no module to take a block from";
    c.change(block);
    VersionInfo info;
    std::string error;
    // A copy of exactly its size, so a sanitizer sees any read past the end.
    Bytes exact(block);
    bool read = host::parseVersionInfo(exact.data(), exact.size(), info, error);
    EXPECT_EQ(read, c.readable) << c.reason << (read ? "" : "; error: " + error);
    if (!read) {
        // A refusal has to fill error so that it can be reported.
        EXPECT_FALSE(error.empty()) << "a refusal says why";
    }
}

// Test names may hold only letters, digits and underscores, so every other character becomes '_';
// e.g. "header cut" becomes header_cut.
INSTANTIATE_TEST_SUITE_P(Cases, MalformedBlock, ::testing::ValuesIn(malformedCases), [](const auto& info) {
    std::string name = info.param.name;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
});

TEST(MalformedBlock, EveryCutAndEveryFlippedByteIsReadSafely) {
    const Bytes block = realBlock();
    ASSERT_FALSE(block.empty());
    VersionInfo info;
    std::string error;
    // Every proper prefix, from empty to one byte short, must be refused, because the root then
    // claims more bytes than are given.
    for (size_t size = 0; size < block.size(); ++size) {
        Bytes cut(block.begin(), block.begin() + long(size));
        EXPECT_FALSE(host::parseVersionInfo(cut.data(), cut.size(), info, error))
            << "a block cut to " << size << " of its " << block.size() << " bytes is shorter than it says";
    }
    // Acceptance is not checked, since a flipped byte inside a string can leave a valid block;
    // each flip runs on its own exact-size copy so a sanitizer sees any stray read.
    for (size_t at = 0; at < block.size(); ++at) {
        Bytes flipped(block);
        flipped[at] ^= 0xFF;
        host::parseVersionInfo(flipped.data(), flipped.size(), info, error);  // must only return
    }
}

}  // namespace
