// Module files as the panel host finds and checks them before loading: where a module name is
// looked up, and what a file must be before the loader may map it.
//
// Loading maps a file's segments straight into the process and runs its initialisers, so a file
// cut short (a build still being written), an empty file, a directory, a FIFO (opening one
// blocks) or a library of another kind must be turned away first, with a message, never a
// signal or a hang. A module file passes when it is a regular file within the size cap, of this
// build's kind (natively an x86-64 ELF shared object, in the Windows build a 32-bit PE DLL),
// with every header, table and loaded segment its headers describe inside the file, and
// exporting the two records every gauge module exports, Linkage and ImportTable.
// Uses: the standard library only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host {

// No gauge module comes near this; a file beyond it is not one.
constexpr uint64_t maxModuleFileBytes = 64ull << 20;

// The two kinds of module file: the native build's and the Windows build's.
enum class ModuleKind { sharedObject, windowsDll };
#if defined(_WIN32)
constexpr ModuleKind thisBuildsModules = ModuleKind::windowsDll;
#else
constexpr ModuleKind thisBuildsModules = ModuleKind::sharedObject;
#endif

bool checkModuleFile(const std::string& path, std::string& error, ModuleKind wanted = thisBuildsModules);

// The module file extension of this build: ".so" natively, ".gau" on Windows.
const char* moduleExtension();

// A path to a module file (it names a directory or ends in .so or .gau) is taken as it is;
// a module name is looked up as NAME + extension in each directory in turn. Empty when
// nothing exists there.
std::string resolveModule(const std::string& nameOrPath, const std::vector<std::string>& dirs);

// A module's name: its file name without directory and extension.
std::string moduleName(const std::string& path);

// Where a module name is looked up by default: beside the program, then its ../../dist
// and ./dist.
std::vector<std::string> defaultModuleDirs(const char* argv0);

}  // namespace host
