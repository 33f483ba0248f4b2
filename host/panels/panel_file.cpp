// Reading panel.cfg and the window backgrounds beside it.
// Uses: core/, render/ (the bitmap file reader).
#include "host/panels/panel_file.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "host/core/numbers.h"
#include "host/render/bitmap.h"

namespace host {

namespace {

namespace fs = std::filesystem;
using namespace panelLimits;

struct ReadError {
    std::string message;
};

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// "window07" -> 7 for prefix "window": one to `digits` decimal digits after the prefix.
bool numbered(std::string_view lowered, std::string_view prefix, size_t digits, int& number) {
    if (lowered.size() <= prefix.size() || lowered.size() > prefix.size() + digits) return false;
    if (lowered.substr(0, prefix.size()) != prefix) return false;
    number = 0;
    for (char c : lowered.substr(prefix.size())) {
        if (c < '0' || c > '9') return false;
        number = number * 10 + (c - '0');
    }
    return true;
}

std::string windowSection(int number) {
    return std::string("[Window") + (number < 10 ? "0" : "") + std::to_string(number) + "]";
}

// Module file names as a panel names them: a plain file name, no folder, no extension.
bool plainModuleName(std::string_view s) {
    if (s.empty() || s.size() > maxNameBytes || s.front() == '.') return false;
    return std::all_of(s.begin(), s.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.';
    });
}

bool endsWithLower(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && lower(s.substr(s.size() - suffix.size())) == suffix;
}

bool identName(std::string_view s) {
    if (s.empty() || s.size() > maxNameBytes || std::isdigit(static_cast<unsigned char>(s.front()))) return false;
    return std::all_of(s.begin(), s.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

class Reader {
public:
    Reader(const std::string& name, PanelLayout& out) : name_(name), out_(out) {}

    void read(std::string_view text) {
        // A byte-order mark some editors write before the first line.
        if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
        for (int number = 1;; ++number) {
            const size_t end = text.find('\n');
            std::string_view line = text.substr(0, end);
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            readLine(number, line);
            if (end == std::string_view::npos) break;
            text.remove_prefix(end + 1);
        }
        finish();
    }

private:
    [[noreturn]] void fail(int line, const std::string& message) const {
        throw ReadError{name_ + (line > 0 ? ":" + std::to_string(line) : std::string()) + ": " + message};
    }

    void readLine(int number, std::string_view line) {
        if (line.size() > maxLineBytes)
            fail(number, "a line longer than " + std::to_string(maxLineBytes) + " characters");
        for (char c : line)
            if (static_cast<unsigned char>(c) < 0x20 && c != '\t') fail(number, "a control character in the line");
        // Comments: everything from `//` or `;` on.
        const size_t comment = std::min(line.find("//"), line.find(';'));
        line = trim(line.substr(0, comment));
        if (line.empty()) return;
        if (line.front() == '[') {
            if (line.back() != ']') fail(number, "a section header is [NAME], got '" + std::string(line) + "'");
            section(number, trim(line.substr(1, line.size() - 2)));
            return;
        }
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos)
            fail(number, "neither a [section] nor a KEY=VALUE line: '" + std::string(line) + "'");
        const std::string_view key = trim(line.substr(0, eq));
        if (key.empty()) fail(number, "a setting without a key: '" + std::string(line) + "'");
        if (kind_ == Section::none) fail(number, "a setting before the first [section]");
        setting(number, lower(key), trim(line.substr(eq + 1)));
    }

    void section(int number, std::string_view rawName) {
        if (rawName.empty()) fail(number, "a section header without a name");
        const std::string name = lower(rawName);
        if (const auto [it, fresh] = sections_.try_emplace(name, number); !fresh)
            fail(number, "[" + std::string(rawName) + "] appears twice (first at line " + std::to_string(it->second) +
                             ")");
        keys_.clear();
        window_ = nullptr;
        int n = 0;
        if (name == "window titles") {
            kind_ = Section::titles;
        } else if (numbered(name, "window", 2, n)) {
            if (windows_.count(n))
                fail(number, "a second section for window " + std::to_string(n) + " (first at line " +
                                 std::to_string(windows_[n].line) + ")");
            kind_ = Section::window;
            PanelWindow& w = windows_[n];
            w.number = n;
            w.line = number;
            window_ = &w;
        } else {
            kind_ = Section::other;  // the simulator's other settings
        }
    }

    void setting(int number, const std::string& key, std::string_view value) {
        if (kind_ == Section::other) return;
        if (const auto [it, fresh] = keys_.try_emplace(key, number); !fresh)
            fail(number, key + "= is given twice in this section (first at line " + std::to_string(it->second) + ")");
        if (kind_ == Section::titles) return title(number, key, value);
        PanelWindow& w = *window_;
        int n = 0;
        if (key == "file") {
            if (value.empty()) fail(number, "file= names the window's background bitmap, got nothing");
            std::string file(value);
            std::replace(file.begin(), file.end(), '\\', '/');
            if (file.front() == '/' || (file.size() > 1 && file[1] == ':'))
                fail(number, "file= names a bitmap in the panel's folder, got the path '" + std::string(value) + "'");
            w.file = file;
            w.fileLine = number;
        } else if (key == "size_mm") {
            const size_t comma = value.find(',');
            if (comma == std::string_view::npos) fail(number, "size_mm= is WIDTH,HEIGHT, got '" + std::string(value) + "'");
            w.width = int(whole(number, trim(value.substr(0, comma)), 1, maxDesignSide, "the window's design width"));
            w.height = int(whole(number, trim(value.substr(comma + 1)), 1, maxDesignSide, "the window's design height"));
            w.sizeGiven = true;
        } else if (key == "position") {
            w.position = int(whole(number, value, 0, 8, "position= (0 top-left ... 8 bottom-right)"));
        } else if (key == "visible") {
            w.visible = whole(number, value, 0, 1, "visible=") == 1;
        } else if (key == "ident") {
            int64_t id = 0;
            if (!parseWhole(value, 0, INT32_MAX, id) && !identName(value))
                fail(number, "ident= is a whole number or a name of letters, digits and _, got '" +
                                 std::string(value) + "'");
            w.ident = std::string(value);
        } else if (numbered(key, "gauge", 3, n)) {
            gauge(number, n, value);
        } else if (key.rfind("gauge", 0) == 0) {
            fail(number, "'" + key + "' is not a gauge line: gauge and its number, gauge00 to gauge999");
        }
        // Any other key of a window section is one of the simulator's settings read elsewhere.
    }

    void title(int number, const std::string& key, std::string_view value) {
        int n = 0;
        if (!numbered(key, "window", 2, n))
            fail(number, "[Window Titles] lists windows as WindowNN=TITLE, got '" + key + "'");
        if (value.size() > maxNameBytes) fail(number, "a window title longer than " + std::to_string(maxNameBytes) + " characters");
        titles_[n] = {std::string(value), number};
    }

    void gauge(int number, int n, std::string_view value) {
        PanelWindow& w = *window_;
        for (const PanelGaugeLine& g : w.gauges)
            if (g.number == n)
                fail(number, "gauge number " + std::to_string(n) + " is used twice in " + windowSection(w.number) +
                                 " (first at line " + std::to_string(g.line) + ")");
        if (int(w.gauges.size()) >= maxGaugesPerWindow)
            fail(number, "more than " + std::to_string(maxGaugesPerWindow) + " gauges in one window");
        const char* form = "a gauge line is MODULE!GAUGE NAME, X, Y[, WIDTH[, HEIGHT]]";
        const size_t bang = value.find('!');
        if (bang == std::string_view::npos) fail(number, std::string(form) + ", got '" + std::string(value) + "'");
        PanelGaugeLine g;
        g.line = number;
        g.number = n;
        const std::string_view module = trim(value.substr(0, bang));
        for (std::string_view extension : {".gau", ".so"})
            if (endsWithLower(module, extension))
                fail(number, "name the module file without " + std::string(extension) + ": '" +
                                 std::string(module.substr(0, module.size() - extension.size())) + "'");
        if (!plainModuleName(module))
            fail(number, "a module is named by its file name (letters, digits, _, - and .), got '" + std::string(module) +
                             "'");
        g.module = std::string(module);
        std::vector<std::string_view> parts;
        std::string_view rest = value.substr(bang + 1);
        for (size_t comma; (comma = rest.find(',')) != std::string_view::npos; rest.remove_prefix(comma + 1))
            parts.push_back(trim(rest.substr(0, comma)));
        parts.push_back(trim(rest));
        if (parts.size() < 3 || parts.size() > 5) fail(number, std::string(form) + ", got '" + std::string(value) + "'");
        if (parts[0].empty()) fail(number, "the gauge's name is missing after '!'");
        if (parts[0].size() > maxNameBytes) fail(number, "a gauge name longer than " + std::to_string(maxNameBytes) + " characters");
        g.gauge = std::string(parts[0]);
        g.x = int(whole(number, parts[1], -maxCoordinate, maxCoordinate, "the gauge's x"));
        g.y = int(whole(number, parts[2], -maxCoordinate, maxCoordinate, "the gauge's y"));
        if (parts.size() > 3) g.width = int(whole(number, parts[3], 1, maxDesignSide, "the gauge's width"));
        if (parts.size() > 4) g.height = int(whole(number, parts[4], 1, maxDesignSide, "the gauge's height"));
        w.gauges.push_back(std::move(g));
    }

    int64_t whole(int number, std::string_view text, int64_t low, int64_t high, const std::string& what) const {
        int64_t v = 0;
        if (!parseWhole(text, low, high, v))
            fail(number, what + " is a whole number from " + std::to_string(low) + " to " + std::to_string(high) +
                             ", got '" + std::string(text) + "'");
        return v;
    }

    void finish() {
        for (auto& [n, t] : titles_)
            if (!windows_.count(n)) fail(t.second, "Window" + std::string(n < 10 ? "0" : "") + std::to_string(n) +
                                                       " is titled but there is no " + windowSection(n) + " section");
        std::set<std::string> idents;
        for (auto& [n, w] : windows_) {
            auto t = titles_.find(n);
            if (t == titles_.end()) fail(w.line, windowSection(n) + " is not listed in [Window Titles]");
            w.title = t->second.first;
            w.titleLine = t->second.second;
            if (w.file.empty() && !w.sizeGiven)
                fail(w.line, windowSection(n) + " has neither file= nor size_mm=, so it has no size");
            if (!w.ident.empty() && !idents.insert(lower(w.ident)).second)
                fail(w.line, "ident=" + w.ident + " is given to two windows");
        }
        if (windows_.empty()) fail(0, "no windows: a panel lists them in [Window Titles] and gives each a [WindowNN] section");
        out_.windows.clear();
        for (auto& [n, w] : windows_) out_.windows.push_back(std::move(w));
    }

    enum class Section { none, titles, window, other };

    const std::string& name_;
    PanelLayout& out_;
    Section kind_ = Section::none;
    std::map<std::string, int> sections_;  // lower-case name -> line
    std::map<std::string, int> keys_;      // of the current section
    std::map<int, PanelWindow> windows_;
    std::map<int, std::pair<std::string, int>> titles_;  // number -> title, line
    PanelWindow* window_ = nullptr;
};

// A regular file's bytes, at most `limit` of them; false with `why`.
bool readWholeFile(const fs::path& path, uint64_t limit, std::string& bytes, std::string& why) {
    std::error_code failed;
    if (!fs::exists(path, failed)) return why = "not found", false;
    if (!fs::is_regular_file(path, failed)) return why = "not a file", false;
    const uintmax_t size = fs::file_size(path, failed);
    if (failed) return why = "cannot read its size", false;
    if (size > limit) return why = "larger than " + std::to_string(limit) + " bytes", false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return why = "cannot be opened", false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (bytes.size() > limit) return why = "larger than " + std::to_string(limit) + " bytes", false;
    return true;
}

// The file `relative` names in `folder`, each part looked up as written and, failing that,
// without regard to case.
fs::path findInFolder(const fs::path& folder, const std::string& relative) {
    fs::path at = folder;
    size_t start = 0;
    while (start <= relative.size()) {
        size_t end = relative.find('/', start);
        if (end == std::string::npos) end = relative.size();
        const std::string part = relative.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".") continue;
        std::error_code failed;
        fs::path exact = at / part;
        if (!fs::exists(exact, failed) && part != "..") {
            const std::string wanted = lower(part);
            for (fs::directory_iterator it(at, failed), stop; !failed && it != stop; it.increment(failed))
                if (lower(it->path().filename().string()) == wanted) {
                    exact = it->path();
                    break;
                }
        }
        at = exact;
    }
    return at;
}

}  // namespace

const PanelWindow* PanelLayout::window(int number) const {
    for (const PanelWindow& w : windows)
        if (w.number == number) return &w;
    return nullptr;
}

bool parsePanelConfig(std::string_view text, const std::string& name, PanelLayout& out, std::string& error) {
    PanelLayout layout;
    layout.name = name;
    try {
        Reader(name, layout).read(text);
    } catch (const ReadError& e) {
        error = e.message;
        return false;
    }
    layout.folder = out.folder;
    out = std::move(layout);
    return true;
}

bool readPanelFile(const std::string& path, PanelLayout& out, std::string& error, const std::string& name) {
    const std::string shown = name.empty() ? path : name;
    std::string text, why;
    if (!readWholeFile(path, maxFileBytes, text, why)) return error = shown + ": " + why, false;
    PanelLayout layout;
    if (!parsePanelConfig(text, shown, layout, error)) return false;
    const fs::path folder = fs::path(path).parent_path();
    layout.folder = folder.empty() ? "." : folder.string();
    for (PanelWindow& w : layout.windows) {
        if (w.file.empty()) continue;
        const std::string where = shown + ":" + std::to_string(w.fileLine) + ": background " + w.file + ": ";
        std::string bytes;
        if (!readWholeFile(findInFolder(layout.folder, w.file), maxBitmapFileBytes, bytes, why))
            return error = where + why + " in " + layout.folder, false;
        auto bitmap = std::make_shared<Bitmap>();
        if (!decodeBmpFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), *bitmap, why))
            return error = where + why, false;
        if (bitmap->width > maxDesignSide || bitmap->height > maxDesignSide)
            return error = where + "larger than " + std::to_string(maxDesignSide) + " pixels a side", false;
        if (!w.sizeGiven) {
            w.width = bitmap->width;
            w.height = bitmap->height;
        }
        w.background = std::move(bitmap);
    }
    out = std::move(layout);
    return true;
}

}  // namespace host
