// Code page 1252 to UTF-8.
// Uses: its header only.
#include "host/core/code_page.h"

#include <cstdint>

namespace host {

namespace {

// 0x80 to 0x9F in code page 1252; 0 where it assigns nothing.
constexpr uint16_t upper[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178,
};

// Encodes one code point as UTF-8 in one to three bytes, for example 0xE9 as 0xC3 0xA9. Its inputs
// come from a byte or the 16-bit table, so a four-byte form is never needed.
void append(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

}  // namespace

std::string codePageToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        // Only bytes 0x80 to 0x9F go through the table, and a zero entry falls back to the byte
        // itself. Every other byte maps to the code point of the same number.
        const uint32_t mapped = c >= 0x80 && c < 0xA0 && upper[c - 0x80] ? upper[c - 0x80] : c;
        append(out, mapped);
    }
    return out;
}

bool isUtf8(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // The lead byte gives the sequence length. A stray continuation byte (10xxxxxx) yields 0
        // and fails.
        const size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        // 0xC0 and 0xC1 could only start overlong two-byte forms, and lead bytes above 0xF4 start
        // code points past U+10FFFF. Both are refused, as is a sequence cut off by the end.
        if (!length || c == 0xC0 || c == 0xC1 || c > 0xF4 || i + length > text.size()) return false;
        for (size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        i += length;
    }
    return true;
}

// Plain ASCII passes isUtf8 and is returned unchanged.
std::string shownText(std::string_view text) { return isUtf8(text) ? std::string(text) : codePageToUtf8(text); }

}  // namespace host
