// Reading an INI file line by line as the profile reader does.
// Uses: its header and the standard library only.
#include "host/panels/profile.h"

#include <algorithm>
#include <cctype>

namespace host {

// Only ASCII A to Z change; bytes above 127 pass through untouched, so names in any code page
// compare byte for byte once lowered.
std::string lowerCase(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

// Only spaces and tabs are trimmed; an all-blank input gives an empty view.
std::string_view trimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Compares against the stored lower-case key, so callers pass a lowered key; among duplicates the
// earliest in file order wins.
const ProfileEntry* ProfileSection::find(std::string_view key) const {
    for (const ProfileEntry& e : entries)
        if (e.key == key) return &e;
    return nullptr;
}

const ProfileSection* Profile::find(std::string_view lowered) const {
    for (const ProfileSection& s : sections)
        if (s.lowered == lowered) return &s;
    return nullptr;
}

bool readProfile(std::string_view text, Profile& out, std::string& why) {
    // Rejected before any parsing, so `out` keeps whatever it held.
    if (text.find('\0') != std::string_view::npos) {
        why = "not a text file (it holds a NUL byte at offset " + std::to_string(text.find('\0')) + ")";
        return false;
    }
    Profile p;
    size_t offset = 0;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") {
        p.byteOrderMark = true;
        offset = 3;
    }
    // The `number == 1` test makes empty text, or a lone byte-order mark, still give one line;
    // text ending in LF gives no empty line after it. For "a\r\nb" the lines are {0,1,2} and
    // {3,1,0}.
    for (int number = 1; offset < text.size() || number == 1; ++number) {
        const size_t end = text.find('\n', offset);
        ProfileLine at{offset, (end == std::string_view::npos ? text.size() : end) - offset, 0};
        if (end != std::string_view::npos) at.ending = 1;
        if (at.ending && at.length > 0 && text[offset + at.length - 1] == '\r') {
            --at.length;
            at.ending = 2;
        }
        p.lines.push_back(at);
        offset = end == std::string_view::npos ? text.size() : end + 1;
        std::string_view line = text.substr(at.offset, at.length);
        auto note = [&](std::string message) { p.notes.push_back({number, std::move(message)}); };
        // The line's place is already recorded, so an overlong line is still written back
        // unchanged.
        if (line.size() > maxProfileLineBytes) {
            note("a line longer than " + std::to_string(maxProfileLineBytes) + " characters, passed over");
            continue;
        }
        // npos is the largest size_t, so min picks whichever comment marker comes first; with
        // neither, the whole line is kept.
        line = trimBlanks(line.substr(0, std::min(line.find("//"), line.find(';'))));
        if (line.empty()) continue;
        if (line.front() == '[') {
            // Anything after the closing bracket is ignored, and "[]" makes a section with an
            // empty name.
            const size_t close = line.find(']');
            if (close == std::string_view::npos) {
                note("'" + std::string(line) + "' is not a [SECTION] line, passed over");
                continue;
            }
            const std::string_view name = trimBlanks(line.substr(1, close - 1));
            p.sections.push_back({std::string(name), lowerCase(name), number, {}});
            continue;
        }
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos) {
            note("'" + std::string(line) + "' is neither a [SECTION] nor a KEY=VALUE line, passed over");
            continue;
        }
        const std::string_view key = trimBlanks(line.substr(0, eq));
        if (key.empty()) {
            note("a setting without a key, passed over");
            continue;
        }
        if (p.sections.empty()) {
            note(std::string(key) + "= comes before the first [SECTION], passed over");
            continue;
        }
        // Duplicate keys are all appended; ProfileSection::find returns the first.
        p.sections.back().entries.push_back(
            {lowerCase(key), std::string(key), std::string(trimBlanks(line.substr(eq + 1))), number});
    }
    out = std::move(p);
    return true;
}

}  // namespace host
