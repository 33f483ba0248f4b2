// The checks a module file passes before the loader maps it: a built module passes; the same
// file cut short at every length where a table or segment starts, a file of another kind, and
// things that are not files are refused with a reason, natively and for the Windows module.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "host/core/module_file.h"

using namespace host;
namespace fs = std::filesystem;

namespace {

std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ModuleFiles : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("module-file-test-" + std::to_string(getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string write(const std::string& name, const std::string& bytes) {
        const fs::path p = dir / name;
        std::ofstream(p, std::ios::binary) << bytes;
        return p.string();
    }
    fs::path dir;
};

}  // namespace

TEST_F(ModuleFiles, ABuiltModulePassesAndEveryShorterCopyIsRefused) {
    const std::string whole = contents(NATIVE_MODULE);
    ASSERT_GT(whole.size(), 4096u);
    std::string error;
    EXPECT_TRUE(checkModuleFile(NATIVE_MODULE, error)) << error;
    // Cut at the header, in the program headers, inside the first segment and one byte short.
    for (size_t length : {size_t(1), size_t(63), size_t(64), size_t(200), size_t(4096), whole.size() / 2,
                          whole.size() - 1}) {
        const std::string path = write("short.so", whole.substr(0, length));
        error.clear();
        EXPECT_FALSE(checkModuleFile(path, error)) << "cut to " << length << " bytes";
        EXPECT_NE(error.find("cannot load module"), std::string::npos) << error;
    }
}

TEST_F(ModuleFiles, WhatIsNotAModuleOfThisBuildIsRefusedWithItsReason) {
    mkfifo((dir / "fifo.so").c_str(), 0644);
    fs::create_directories(dir / "folder.so");
    struct Case {
        std::string path;
        const char* message;
        const char* reason;
    };
    const Case cases[] = {
        {(dir / "none.so").string(), "no such file", "a file that is not there"},
        {write("empty.so", ""), "empty", "an empty file"},
        {(dir / "folder.so").string(), "directory", "a directory"},
        {(dir / "fifo.so").string(), "not a regular file", "a FIFO, which would block when opened"},
        {write("text.so", "hello"), "neither a shared library", "text"},
        {write("elf32.so", std::string("\x7f" "ELF\x01", 5) + std::string(60, '\0')), "neither",
         "a 32-bit ELF file"},
        {"/bin/sh", "does not export Linkage", "a program"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(checkModuleFile(c.path, error)) << c.reason;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.reason << ": " << error;
    }
}

TEST_F(ModuleFiles, TheWindowsModuleIsReadAndNamedForWhatItIs) {
    if (!fs::exists(WINDOWS_MODULE)) GTEST_SKIP() << "the Windows build has not made " << WINDOWS_MODULE;
    std::string error;
    EXPECT_FALSE(checkModuleFile(WINDOWS_MODULE, error));
    EXPECT_NE(error.find("Windows module"), std::string::npos) << error;
    // Read as the Windows build reads it: whole it passes; cut short anywhere it is refused.
    EXPECT_TRUE(checkModuleFile(WINDOWS_MODULE, error, ModuleKind::windowsDll)) << error;
    const std::string whole = contents(WINDOWS_MODULE);
    for (size_t length : {size_t(2), size_t(0x40), size_t(0x100), size_t(0x300), whole.size() / 2, whole.size() - 1}) {
        const std::string path = write("short.gau", whole.substr(0, length));
        error.clear();
        EXPECT_FALSE(checkModuleFile(path, error, ModuleKind::windowsDll)) << "cut to " << length << " bytes";
        EXPECT_NE(error.find("incomplete"), std::string::npos) << length << ": " << error;
    }
}

// A module's name is its file name less the extension: the last dot ends the name, as a
// module file is NAME.so or NAME.gau and names with dots of their own exist.
struct NameCase {
    const char* path;
    const char* name;
    const char* reason;
};

const NameCase nameCases[] = {
    {"build/bin/cowl_flaps.so", "cowl_flaps", "a native module file"},
    {"C:\\sim\\Gauges\\cowl_flaps.gau", "cowl_flaps", "a Windows path"},
    {"Gauges/p9v.cowl_flaps.gau", "p9v.cowl_flaps", "a dot in the name stays: only the extension goes"},
    {"a.b.c.so", "a.b.c", "every dot before the extension stays"},
    {"panels/v1.2/cowl_flaps.so", "cowl_flaps", "a dot in a folder name is not the file's"},
    {"cowl_flaps", "cowl_flaps", "a bare name has no extension to lose"},
};

TEST(ModuleName, IsTheFileNameLessItsExtension) {
    for (const NameCase& c : nameCases) EXPECT_EQ(moduleName(c.path), c.name) << c.reason << ": " << c.path;
}

TEST(ModuleLookUp, NamesAndPaths) {
    EXPECT_EQ(moduleName("build/bin/cowl_flaps.so"), "cowl_flaps");
    EXPECT_EQ(moduleName("C:\\sim\\Gauges\\cowl_flaps.gau"), "cowl_flaps");
    EXPECT_EQ(resolveModule("no_such_module", {"/nonexistent"}), "");
    EXPECT_EQ(resolveModule("", {"."}), "") << "an empty name names nothing";
    const std::string dir = fs::path(NATIVE_MODULE).parent_path().string();
    EXPECT_EQ(resolveModule("cowl_flaps", {"/nonexistent", dir}), dir + "/cowl_flaps.so");
}
