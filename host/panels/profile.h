// An INI file read as Windows' own profile reader reads it, the way the simulator reads
// panel.cfg: [sections] of key=value lines, names in any case, the first occurrence of a
// section or key the one that counts, and whatever it cannot read passed over.
//
//   - lines end with LF or CR LF; a UTF-8 byte-order mark before the first line is skipped;
//   - `//` or `;` starts a comment anywhere on a line;
//   - spaces and tabs around names, `=` and values are trimmed;
//   - bytes above 127 are kept as they are (the Windows code page of the file's author);
//   - a line that is neither [SECTION] nor KEY=VALUE, a setting before the first section and
//     a line longer than maxProfileLineBytes are passed over, each with a note.
//
// Every line's place in the text is kept, so that an editor can change one line and write
// every other byte back as it was.
// Uses: the standard library only.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// One KEY=VALUE line.
struct ProfileEntry {
    std::string key;    // lower case
    std::string name;   // as written
    std::string value;  // trimmed, comment removed
    int line = 0;
};

// One [SECTION] and its lines, duplicates included, in file order.
struct ProfileSection {
    std::string name;     // as written
    std::string lowered;  // lower case
    int line = 0;
    std::vector<ProfileEntry> entries;

    // The first entry with this key (lower case), or null.
    const ProfileEntry* find(std::string_view key) const;
};

// A line the reader passed over, and why.
struct ProfileNote {
    int line = 0;
    std::string message;
};

// Where a line lies in the text: its bytes without the line end, then the line end.
struct ProfileLine {
    size_t offset = 0;
    size_t length = 0;
    size_t ending = 0;  // 0 on a last line without one, 1 for LF, 2 for CR LF
};

struct Profile {
    std::vector<ProfileSection> sections;  // in file order; a name given twice appears twice
    std::vector<ProfileNote> notes;
    std::vector<ProfileLine> lines;  // lines[0] is line 1
    bool byteOrderMark = false;

    // The first section of this name (lower case), as the profile reader finds it, or null.
    const ProfileSection* find(std::string_view lowered) const;
};

constexpr size_t maxProfileLineBytes = 4096;

// Reads `text`; false with `why` only when it is not text at all (a NUL byte).
bool readProfile(std::string_view text, Profile& out, std::string& why);

std::string lowerCase(std::string_view s);
std::string_view trimBlanks(std::string_view s);

}  // namespace host
