// Single-byte Windows text, as gauges and panel files hold it, shown as UTF-8. Bytes above 127
// are taken in the Western Windows code page (1252), the one the simulator's users wrote in.
// Uses: the standard library only.
#pragma once

#include <string>
#include <string_view>

namespace host {

// The text's bytes read in code page 1252, as UTF-8. The five bytes that code page leaves
// unassigned keep their Latin-1 meaning, as Windows maps them.
std::string codePageToUtf8(std::string_view text);

// Whether the bytes are well-formed UTF-8.
bool isUtf8(std::string_view text);

// Text a user wrote in a file of their own (a panel file): as it is when it is well-formed
// UTF-8 (as modern editors save it), else read in code page 1252.
std::string shownText(std::string_view text);

}  // namespace host
