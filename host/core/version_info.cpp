// Reader of a module's version resource: the binary VS_VERSIONINFO block Windows' resource
// compilers write (and rcembed writes for the native build), walked by hand with every length
// checked. Portable.
// Uses: its header and the standard library only.
#include "host/core/version_info.h"

#include <cstring>

namespace host {
namespace {

constexpr uint32_t fixedSignature = 0xFEEF04BD;
constexpr size_t fixedSize = 52;  // VS_FIXEDFILEINFO
constexpr size_t headerSize = 6;  // wLength, wValueLength, wType

// One node of the block: wLength, wValueLength, wType, a key in UTF-16 ending in a zero, then
// (each on a 32-bit boundary counted from the block's start) its value and its children.
struct Node {
    size_t start = 0, end = 0;  // end: start + wLength, never beyond the parent's end
    uint16_t valueLength = 0;
    uint16_t type = 0;  // 1: the value is text, 0: binary
    std::string key;
    size_t value = 0;  // where the value starts (the end when it has none)
};

class Block {
public:
    explicit Block(const uint8_t* data) : data_(data) {}

    uint16_t u16(size_t at) const {
        uint16_t v;
        std::memcpy(&v, data_ + at, 2);
        return v;
    }
    uint32_t u32(size_t at) const {
        uint32_t v;
        std::memcpy(&v, data_ + at, 4);
        return v;
    }
    static size_t align(size_t at) { return (at + 3) & ~size_t(3); }

    // UTF-16 text from `at` up to its zero or `end`, as UTF-8; `after` is past the zero.
    // False when no zero comes before `end`.
    bool text(size_t at, size_t end, std::string& out, size_t& after) const {
        out.clear();
        for (; at + 2 <= end; at += 2) {
            uint32_t c = u16(at);
            if (c == 0) {
                after = at + 2;
                return true;
            }
            if (c >= 0xD800 && c < 0xDC00 && at + 4 <= end && u16(at + 2) >= 0xDC00 && u16(at + 2) < 0xE000) {
                c = 0x10000 + ((c - 0xD800) << 10) + (u16(at + 2) - 0xDC00);
                at += 2;
            } else if (c >= 0xD800 && c < 0xE000) {
                c = 0xFFFD;  // a lone surrogate
            }
            appendUtf8(out, c);
        }
        return false;
    }

    bool node(size_t at, size_t limit, Node& n, std::string& error) const {
        if (at + headerSize > limit) return fail(error, "a node's header runs past its parent", at);
        size_t length = u16(at);
        if (length < headerSize) return fail(error, "a node is shorter than its header", at);
        if (at + length > limit) return fail(error, "a node runs past its parent", at);
        n.start = at;
        n.end = at + length;
        n.valueLength = u16(at + 2);
        n.type = u16(at + 4);
        size_t after = 0;
        if (!text(at + headerSize, n.end, n.key, after)) return fail(error, "a node's name has no end", at);
        n.value = align(after) < n.end ? align(after) : n.end;
        return true;
    }

    // Calls visit(child) for every child of `parent` starting at `first`; the zero padding
    // that may close a node is not a child.
    template <typename Visit>
    bool children(const Node& parent, size_t first, std::string& error, Visit visit) const {
        for (size_t at = align(first); at < parent.end; at = align(at)) {
            if (allZero(at, parent.end)) return true;
            Node child;
            if (!node(at, parent.end, child, error) || !visit(child)) return false;
            at = child.end;
        }
        return true;
    }

    static bool fail(std::string& error, const char* what, size_t at) {
        error = std::string(what) + " (at byte " + std::to_string(at) + ")";
        return false;
    }

private:
    bool allZero(size_t at, size_t end) const {
        for (; at < end; ++at)
            if (data_[at] != 0) return false;
        return true;
    }
    static void appendUtf8(std::string& out, uint32_t c) {
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }

    const uint8_t* data_;
};

std::string* field(VersionInfo& info, const std::string& key) {
    if (key == "FileVersion") return &info.fileVersion;
    if (key == "ProductVersion") return &info.productVersion;
    if (key == "FileDescription") return &info.fileDescription;
    if (key == "ProductName") return &info.productName;
    if (key == "LegalCopyright") return &info.legalCopyright;
    if (key == "OriginalFilename") return &info.originalFilename;
    return nullptr;
}

}  // namespace

bool parseVersionInfo(const void* data, size_t size, VersionInfo& out, std::string& error) {
    out = VersionInfo{};
    if (!data) return Block::fail(error, "no block", 0);
    Block b(static_cast<const uint8_t*>(data));
    Node root;
    if (!b.node(0, size, root, error)) return false;
    if (root.key != "VS_VERSION_INFO") {
        error = "the block is named '" + root.key + "', not VS_VERSION_INFO";
        return false;
    }
    size_t childrenStart = root.value;
    if (root.valueLength != 0) {
        if (root.valueLength < fixedSize || root.value + root.valueLength > root.end)
            return Block::fail(error, "the fixed part does not fit the block", root.value);
        if (b.u32(root.value) != fixedSignature)
            return Block::fail(error, "the fixed part has the wrong signature", root.value);
        // Version numbers as pairs of 32-bit words, most significant first: the file's at +8
        // and +12, the product's at +16 and +20.
        uint32_t words[4] = {b.u32(root.value + 8), b.u32(root.value + 12), b.u32(root.value + 16),
                             b.u32(root.value + 20)};
        for (int k = 0; k < 4; ++k) {
            uint16_t* parts = k < 2 ? out.fixedFileVersion : out.fixedProductVersion;
            parts[(k % 2) * 2] = uint16_t(words[k] >> 16);
            parts[(k % 2) * 2 + 1] = uint16_t(words[k]);
        }
        childrenStart = root.value + root.valueLength;
    }
    bool tableRead = false;
    return b.children(root, childrenStart, error, [&](const Node& group) {
        if (group.key != "StringFileInfo") return true;  // VarFileInfo: the translations
        return b.children(group, group.value, error, [&](const Node& table) {
            if (tableRead) return true;  // the first language's strings
            tableRead = true;
            return b.children(table, table.value, error, [&](const Node& entry) {
                std::string* slot = field(out, entry.key);
                if (!slot || entry.valueLength == 0) return true;
                size_t after = 0;
                // A string value ends at its zero; some compilers leave the zero out at the
                // node's very end, so the node's end closes it too.
                if (!b.text(entry.value, entry.end, *slot, after) && entry.value >= entry.end)
                    return Block::fail(error, "a string's value lies outside its node", entry.start);
                return true;
            });
        });
    });
}

bool readVersionInfo(HMODULE module, VersionInfo& out, std::string& error) {
    out = VersionInfo{};
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(16));  // RT_VERSION
    if (!found) {
        error = "the module has no version resource";
        return false;
    }
    HGLOBAL loaded = LoadResource(module, found);
    const void* data = loaded ? LockResource(loaded) : nullptr;
    DWORD size = SizeofResource(module, found);
    if (!data || size == 0) {
        error = "the version resource cannot be loaded";
        return false;
    }
    return parseVersionInfo(data, size, out, error);
}

}  // namespace host
