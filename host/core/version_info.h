// Version information of a loaded gauge module (what Explorer's Properties show): finds the
// module's version resource through the platform seam and reads it. Portable.
// Uses: platform/.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/win.h"

namespace host {

struct VersionInfo {
    // From the first string table, as the resource compiler wrote them; empty when absent.
    std::string fileVersion, productVersion, fileDescription, productName, legalCopyright, originalFilename;
    // From the fixed part: file and product version as four numbers, most significant first.
    uint16_t fixedFileVersion[4] = {};
    uint16_t fixedProductVersion[4] = {};
};

// Reads the version resource (id 1, type RT_VERSION) of a loaded module. False, with the
// reason in `error`, when the module has none or its block is malformed.
bool readVersionInfo(HMODULE module, VersionInfo& out, std::string& error);

// Reads a VS_VERSIONINFO block of `size` bytes. Every length and offset is checked against the
// block and its parent, so a malformed block gives false, never a read outside the block.
bool parseVersionInfo(const void* block, size_t size, VersionInfo& out, std::string& error);

}  // namespace host
