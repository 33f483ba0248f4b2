// Reading panel.cfg as the simulator reads it, and the window backgrounds beside it.
// Uses: core/, render/ (the bitmap file reader).
#include "host/panels/panel_file.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "host/core/code_page.h"
#include "host/core/numbers.h"
#include "host/panels/profile.h"
#include "host/render/bitmap.h"

namespace host {

namespace {

namespace fs = std::filesystem;
using namespace panelLimits;

// "window07" -> 7 for prefix "window": up to `digits` decimal digits after the prefix. The
// simulator asks for each name as it writes it (two digits at least: "window07", "gauge12",
// "gauge100"), so only that spelling is one it reads; `spelling` tells another one apart.
enum class Spelling { none, read, other };
// Decides whether a lowered name is PREFIX plus digits and whether that is the spelling the
// simulator asks for. A name with no digit after the prefix, more than `digits` of them, or any
// other character is `none`. `number` is written only once the prefix matches, so on `none` it may
// hold a partial value.
Spelling numbered(std::string_view lowered, std::string_view prefix, size_t digits, int& number) {
    if (lowered.size() <= prefix.size() || lowered.size() > prefix.size() + digits) return Spelling::none;
    if (lowered.substr(0, prefix.size()) != prefix) return Spelling::none;
    number = 0;
    const std::string_view suffix = lowered.substr(prefix.size());
    for (char c : suffix) {
        if (c < '0' || c > '9') return Spelling::none;
        number = number * 10 + (c - '0');
    }
    // Read only when the suffix has exactly two digits, or more without a leading zero. With
    // digits 3, "gauge07" gives 7 (two digits, 2 == max(2, 1)) and is read. "gauge7" gives 7 (one
    // digit, not 2) and is other. "gauge007" gives 7 (three digits, not 2) and is other.
    // "gauge100" gives 100 (3 == max(2, 3)) and is read.
    return suffix.size() == std::max<size_t>(2, std::to_string(number).size()) ? Spelling::read : Spelling::other;
}

// Comma-separated fields, each trimmed.
std::vector<std::string_view> fields(std::string_view value) {
    std::vector<std::string_view> out;
    // "a, b,,c" gives "a", "b", "", "c". An empty value gives one empty field, so the result is
    // never empty and callers may read f[0] without a size check.
    for (size_t comma; (comma = value.find(',')) != std::string_view::npos; value.remove_prefix(comma + 1))
        out.push_back(trimBlanks(value.substr(0, comma)));
    out.push_back(trimBlanks(value));
    return out;
}

// Thrown by Reader::fail and caught in parsePanelConfig; `message` is already prefixed with the
// file name and line by PanelLayout::at.
struct Failure {
    std::string message;
};

// The keys of a window section the host reads; anything else is one warning.
enum class Key {
    file, file1024, sizeMm, position, windowPos, windowSize, sizeRatio, visible, ident, colour, zorder,
    sizeable, nomenu, noLuminous, pixelSize, texture
};
struct KeyRow {
    const char* name;
    Key key;
    // The lookup below accepts a row in a [VCockpitNN] section only when this is true; a
    // [WindowNN] section accepts every row.
    bool cockpit;  // read in a [VCockpitNN] section too
};
const KeyRow keyRows[] = {
    {"file", Key::file, false},
    {"file_1024", Key::file1024, false},
    {"size_mm", Key::sizeMm, true},
    {"position", Key::position, false},
    {"window_pos", Key::windowPos, false},
    {"window_size", Key::windowSize, false},
    {"window_size_ratio", Key::sizeRatio, false},
    {"visible", Key::visible, false},
    {"ident", Key::ident, false},
    {"background_color", Key::colour, true},
    {"zorder", Key::zorder, false},
    {"sizeable", Key::sizeable, false},
    {"nomenu", Key::nomenu, false},
    {"no_luminous", Key::noLuminous, false},
    {"pixel_size", Key::pixelSize, true},
    {"texture", Key::texture, true},
};

// Walks a read Profile section by section. Warnings go straight into the layout as they arise,
// windows and titles are gathered, and finish() joins them at the end. A fatal problem throws
// Failure midway; parsePanelConfig hands in a layout of its own, so the caller's layout is
// untouched then.
class Reader {
public:
    explicit Reader(PanelLayout& out) : out_(out) {}

    void read(const Profile& profile) {
        for (const ProfileNote& n : profile.notes) out_.warn(n.line, n.message);
        std::set<std::string> seen;
        for (const ProfileSection& s : profile.sections) {
            // Sections are compared by their lowered names, so [WINDOW00] after [Window00] is the
            // same section given again and is skipped.
            if (!seen.insert(s.lowered).second) {
                out_.warn(s.line, "[" + s.name + "] is given again (first at line " +
                                      std::to_string(profile.find(s.lowered)->line) +
                                      "); the simulator reads only the first, and so does the host");
                continue;
            }
            int n = 0;
            const Spelling window = numbered(s.lowered, "window", 2, n);
            // Both checks share `n`, and the cockpit spelling is tried only when the name is not a
            // window name at all.
            const Spelling cockpit = window == Spelling::none ? numbered(s.lowered, "vcockpit", 2, n) : Spelling::none;
            // "window titles" is too long to be a numbered window name, so `window` is `none` for
            // it and this test decides alone.
            if (s.lowered == "window titles") {
                titles(s);
            } else if (window == Spelling::read || cockpit == Spelling::read) {
                this->window(s, n, cockpit == Spelling::read);
            } else if (window == Spelling::other || cockpit == Spelling::other) {
                out_.warn(s.line, "[" + s.name + "] is not read: the simulator reads [" +
                                      (cockpit == Spelling::other ? "VCockpit" : "Window") + twoDigits(n) + "]");
            } else {
                out_.warn(s.line, "[" + s.name + "] is not read by the host");
            }
        }
        // Runs after every section so that titles and windows can be joined whichever of them the
        // file gives first.
        finish();
    }

private:
    // Each key of a section once: the first occurrence counts, a later one is a warning.
    template <typename Each>
    void firstOfEach(const ProfileSection& s, Each each) {
        // Maps each lowered key to the line of its first occurrence, which the duplicate warning
        // names.
        std::map<std::string, int> keys;
        for (const ProfileEntry& e : s.entries) {
            if (const auto [it, fresh] = keys.try_emplace(e.key, e.line); !fresh) {
                out_.warn(e.line, e.name + "= is given again in [" + s.name + "] (first at line " +
                                      std::to_string(it->second) + "); the first counts");
                continue;
            }
            each(e);
        }
    }

    void titles(const ProfileSection& s) {
        firstOfEach(s, [&](const ProfileEntry& e) {
            int n = 0;
            if (numbered(e.key, "window", 2, n) != Spelling::read) {
                out_.warn(e.line, e.name + "= in [" + s.name + "] is not a window title (WindowNN=TITLE), passed over");
                return;
            }
            // An over-long title is fatal for the whole file, where a malformed key here is only a
            // warning.
            if (e.value.size() > maxNameBytes) fail(e.line, "a window title longer than " + std::to_string(maxNameBytes) + " characters");
            titles_[n] = {e.value, e.line};
        });
    }

    void window(const ProfileSection& s, int n, bool cockpit) {
        PanelWindow w;
        // [VCockpit03] becomes virtualCockpitBase + 3, so cockpit and window numbers share one
        // space in PanelLayout::window.
        w.number = cockpit ? virtualCockpitBase + n : n;
        w.virtualCockpit = cockpit;
        w.section = (cockpit ? "VCockpit" : "Window") + twoDigits(n);
        w.line = s.line;
        std::set<int> gaugeNumbers;
        int fileLine = 0;
        std::string file;
        firstOfEach(s, [&](const ProfileEntry& e) {
            int g = 0;
            // Gauge keys allow three digits, so "gauge100" is read. A misspelt one such as
            // "gauge7" is warned about with the spelling the simulator reads, "gauge07".
            const Spelling gaugeKey = numbered(e.key, "gauge", 3, g);
            if (gaugeKey == Spelling::read) return gauge(w, e, g);
            if (gaugeKey == Spelling::other)
                return out_.warn(e.line, e.name + "= is not read: the simulator reads gauge" + twoDigits(g) + "=");
            const KeyRow* row = nullptr;
            for (const KeyRow& r : keyRows)
                if (e.key == r.name && (r.cockpit || !cockpit)) row = &r;
            if (!row) return out_.warn(e.line, e.name + "= is not read by the host");
            setting(w, *row, e, file, fileLine);
        });
        if (!file.empty() && w.file.empty()) {
            w.file = file;
            w.fileKey = "file";
            w.fileLine = fileLine;
        }
        windows_.push_back(std::move(w));
    }

    // A malformed value is warned about and leaves the window's field as it was. A value that is
    // well formed but over maxDesignSide fails the whole file through bound().
    void setting(PanelWindow& w, const KeyRow& row, const ProfileEntry& e, std::string& file, int& fileLine) {
        const std::string& v = e.value;
        auto warnForm = [&](const std::string& form) {
            out_.warn(e.line, e.name + "= is " + form + ", got '" + v + "'; passed over");
        };
        auto flag = [&](bool& to, bool inverted) {
            int64_t n = 0;
            if (!parseWhole(v, 0, 1, n)) return warnForm("0 or 1");
            // `inverted` serves the no-keys. nomenu=1 gives (1 == 1) != true, which is false, so
            // `menu` is off.
            to = (n == 1) != inverted;
        };
        // One or two reals, each within ±10. A single value fills both halves, so "0.5" gives
        // {0.5, 0.5}.
        auto fractions = [&](std::optional<std::array<double, 2>>& to) {
            const auto f = fields(v);
            std::array<double, 2> pair{};
            bool ok = f.size() <= 2;
            for (size_t i = 0; ok && i < f.size(); ++i) ok = parseReal(f[i], pair[i]) && std::fabs(pair[i]) <= 10;
            if (!ok) return warnForm("one or two fractions of the screen (X,Y or W,H)");
            if (f.size() == 1) pair[1] = pair[0];
            to = pair;
        };
        switch (row.key) {
            case Key::file:
            case Key::file1024: {
                std::string name = v;
                // Backslashes become slashes first, so "C:\bg.bmp" is caught by the drive test and
                // "\bg.bmp" by the leading-slash test.
                std::replace(name.begin(), name.end(), '\\', '/');
                if (name.empty()) return warnForm("the name of a bitmap beside the panel file");
                if (name.front() == '/' || (name.size() > 1 && name[1] == ':'))
                    return warnForm("a bitmap in the panel's folder, not a path from the drive");
                if (row.key == Key::file) {
                    file = name;
                    fileLine = e.line;
                } else {
                    w.file = name;
                    w.fileKey = "file_1024";
                    w.fileLine = e.line;
                }
                break;
            }
            case Key::sizeMm: {
                const auto f = fields(v);
                int64_t width = 0, height = 0;
                // fields() always yields f[0], so it is read without a size check. Width and
                // height must be at least 1 here, and bound() then checks them from above.
                if (f.size() > 2 || !parseWhole(f[0], 1, INT64_MAX, width) ||
                    (f.size() == 2 && !parseWhole(f[1], 1, INT64_MAX, height)))
                    return warnForm("WIDTH or WIDTH,HEIGHT in whole design units");
                bound(e.line, width, "the window's design width");
                w.width = int(width);
                w.widthGiven = true;
                if (f.size() == 2) {
                    bound(e.line, height, "the window's design height");
                    w.height = int(height);
                    w.heightGiven = true;
                }
                break;
            }
            case Key::pixelSize: {
                const auto f = fields(v);
                int64_t width = 0, height = 0;
                if (f.size() != 2 || !parseWhole(f[0], 1, INT64_MAX, width) || !parseWhole(f[1], 1, INT64_MAX, height))
                    return warnForm("WIDTH,HEIGHT in whole pixels");
                bound(e.line, width, "pixel_size's width");
                bound(e.line, height, "pixel_size's height");
                w.pixelWidth = int(width);
                w.pixelHeight = int(height);
                break;
            }
            case Key::position: {
                int64_t n = 0;
                // Nine anchor positions, 0 to 8.
                if (!parseWhole(v, 0, 8, n)) return warnForm("0 (top-left) to 8 (bottom-right)");
                w.position = int(n);
                break;
            }
            case Key::windowPos: return fractions(w.screenPosition);
            case Key::windowSize: return fractions(w.screenSize);
            case Key::sizeRatio: {
                double r = 0;
                if (!parseReal(v, r) || !(r > 0 && r <= 100)) return warnForm("a number above 0");
                w.sizeRatio = r;
                break;
            }
            case Key::visible: return flag(w.visible, false);
            case Key::sizeable: return flag(w.sizeable, false);
            case Key::nomenu: return flag(w.menu, true);
            case Key::noLuminous: return flag(w.luminous, true);
            case Key::zorder: {
                int64_t n = 0;
                if (!parseWhole(v, -1000000, 1000000, n)) return warnForm("a whole number");
                w.zorder = int(n);
                break;
            }
            case Key::ident: {
                if (v.empty() || v.size() > maxNameBytes) return warnForm("a whole number or a name");
                w.ident = v;
                break;
            }
            case Key::colour: {
                const auto f = fields(v);
                int64_t c[3] = {};
                if (f.size() != 3 || !parseWhole(f[0], 0, 255, c[0]) || !parseWhole(f[1], 0, 255, c[1]) ||
                    !parseWhole(f[2], 0, 255, c[2]))
                    return warnForm("R,G,B, each 0 to 255");
                // Each channel has been checked to lie from 0 to 255, so the narrowing casts keep
                // the values.
                w.colour = Rgb{uint8_t(c[0]), uint8_t(c[1]), uint8_t(c[2])};
                break;
            }
            case Key::texture: w.texture = v; break;
        }
    }

    // Past maxGaugesPerWindow each further gauge line is only warned about, so the window keeps
    // its first ones.
    void gauge(PanelWindow& w, const ProfileEntry& e, int n) {
        if (int(w.gauges.size()) >= maxGaugesPerWindow)
            return out_.warn(e.line, "more than " + std::to_string(maxGaugesPerWindow) +
                                         " gauges in one window; this one is passed over");
        const std::vector<std::string_view> f = fields(e.value);
        auto skip = [&](const std::string& why) {
            out_.warn(e.line, e.name + ": " + why + "; the gauge is passed over");
        };
        PanelGaugeLine g;
        g.line = e.line;
        g.number = n;
        const std::string_view first = f[0];
        const size_t bang = first.find('!');
        // The first field splits at '!' into module and gauge, each trimmed. "Inst ! Alt" gives
        // module "Inst" and gauge "Alt".
        g.module = std::string(trimBlanks(first.substr(0, bang)));
        if (bang != std::string_view::npos) g.gauge = std::string(trimBlanks(first.substr(bang + 1)));
        if (g.module.empty()) return skip("no module named (MODULE[!GAUGE], X, Y[, W[, H]])");
        if (g.module.size() > maxNameBytes || g.gauge.size() > maxNameBytes)
            return skip("a module or gauge name longer than " + std::to_string(maxNameBytes) + " characters");
        // X and Y, then W and H; an empty field is a field not given.
        struct Field {
            int* to;
            int64_t low, high;
            const char* what;
        };
        // A width or height of 0 is one not given, as the simulator reads it.
        const Field numbers[] = {{&g.x, -maxCoordinate, maxCoordinate, "x"},
                                 {&g.y, -maxCoordinate, maxCoordinate, "y"},
                                 {&g.width, 0, maxDesignSide, "width"},
                                 {&g.height, 0, maxDesignSide, "height"}};
        // Fields 1 to 4 fill x, y, width and height. An empty or absent field keeps the
        // PanelGaugeLine's own value. Text that is not a whole number drops only this gauge, while
        // a number outside its range fails the file.
        for (size_t i = 0; i < 4 && i + 1 < f.size(); ++i) {
            if (f[i + 1].empty()) continue;
            int64_t v = 0;
            if (!parseWhole(f[i + 1], INT64_MIN, INT64_MAX, v))
                return skip(std::string("its ") + numbers[i].what + " is a whole number, got '" + std::string(f[i + 1]) + "'");
            if (v < numbers[i].low || v > numbers[i].high)
                fail(e.line, std::string("the gauge's ") + numbers[i].what + " is a whole number from " +
                                 std::to_string(numbers[i].low) + " to " + std::to_string(numbers[i].high) + ", got '" +
                                 std::string(f[i + 1]) + "'");
            *numbers[i].to = int(v);
        }
        // The warning reports whatever g.x and g.y hold after the loop, which for a missing field
        // is the struct's own value.
        if (f.size() < 3 || f[1].empty() || f[2].empty())
            out_.warn(e.line, e.name + ": no X, Y given; placed at " + std::to_string(g.x) + ", " + std::to_string(g.y));
        // Field 5 (the sixth) is kept as text; field 6 and later are not kept.
        if (f.size() > 5) g.parameter = std::string(f[5]);
        if (f.size() > 6) out_.warn(e.line, e.name + ": the fields after the sixth are passed over");
        w.gauges.push_back(std::move(g));
    }

    // Checks only the upper end, because every caller has already parsed the value with a lower
    // bound of 1.
    void bound(int line, int64_t v, const std::string& what) const {
        if (v > maxDesignSide)
            fail(line, what + " is at most " + std::to_string(maxDesignSide) + ", got " + std::to_string(v));
    }

    [[noreturn]] void fail(int line, const std::string& message) const { throw Failure{out_.at(line, message)}; }

    // `opened` counts the titles from Window00 with no gap. With titles 0, 1 and 3 it is 2, so
    // Window03 does not open and the warning names Window02 as missing.
    void finish() {
        // The simulator opens windows from Window00 on while [Window Titles] names them.
        int opened = 0;
        while (opened < simulatorWindows && titles_.count(opened)) ++opened;
        // Windows are sorted by number, so the ident warnings below and the final list follow
        // window order rather than file order.
        std::sort(windows_.begin(), windows_.end(),
                  [](const PanelWindow& a, const PanelWindow& b) { return a.number < b.number; });
        std::map<std::string, int> idents;
        for (PanelWindow& w : windows_) {
            if (!w.virtualCockpit) {
                const auto t = titles_.find(w.number);
                if (t != titles_.end()) {
                    w.title = t->second.first;
                    w.titleLine = t->second.second;
                }
                w.opens = w.number < opened;
                if (t == titles_.end())
                    out_.warn(w.line, "[" + w.section + "] is not listed in [Window Titles]: the simulator will not "
                                                         "open it; the host draws it");
                else if (!w.opens)
                    out_.warn(w.line, "[" + w.section + "] comes after a break in [Window Titles] (Window" +
                                          twoDigits(std::min(opened, simulatorWindows)) +
                                          " is missing): the simulator will not open it; the host draws it");
            }
            // Idents are compared in lower case; the window met first keeps its line in the map,
            // and each later one is warned about.
            if (!w.ident.empty())
                if (const auto [it, fresh] = idents.try_emplace(lowerCase(w.ident), w.line); !fresh)
                    out_.warn(w.line, "ident=" + w.ident + " is given to another window too (line " +
                                          std::to_string(it->second) + ")");
        }
        // A title with no [WindowNN] section is only a warning; a cockpit section of the same
        // number does not count.
        for (const auto& title : titles_) {
            const int n = title.first;
            if (std::none_of(windows_.begin(), windows_.end(),
                             [&](const PanelWindow& w) { return !w.virtualCockpit && w.number == n; }))
                out_.warn(title.second.second, "Window" + twoDigits(n) + " is titled but there is no [Window" +
                                                   twoDigits(n) + "] section");
        }
        // Having no window at all is the one fatal result of an otherwise readable file.
        if (windows_.empty())
            fail(0, "no windows: a panel lists them in [Window Titles] and gives each a [WindowNN] section "
                    "(or has [VCockpitNN] sections)");
        out_.windows = std::move(windows_);
    }

    PanelLayout& out_;
    std::vector<PanelWindow> windows_;
    std::map<int, std::pair<std::string, int>> titles_;  // number -> title, line
};

// A regular file's bytes, at most `limit` of them; false with `why`.
bool readWholeFile(const fs::path& path, uint64_t limit, std::string& bytes, std::string& why) {
    // The size is checked before reading to refuse a large file early, and again after reading in
    // case the file grew in between.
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

// A window's size from what is known of it, with a warning for each size the host chose.
void settleSize(PanelLayout& layout, PanelWindow& w) {
    // Width comes from size_mm=, else from the background, else from a cockpit's pixel_size=, else
    // from panelDefaults. A height given in size_mm= is kept in every case.
    const Bitmap* b = w.background.get();
    if (!w.widthGiven) {
        if (b) {
            w.width = b->width;
            if (!w.heightGiven) w.height = b->height;
            return;
        }
        if (w.virtualCockpit && w.pixelWidth) {
            w.width = w.pixelWidth;
            if (!w.heightGiven) w.height = w.pixelHeight;
            return;
        }
        w.width = panelDefaults::windowWidth;
        // For a default width W the height is W × windowAspect, rounded and at least 1.
        if (!w.heightGiven) w.height = std::max(1, int(std::lround(w.width * panelDefaults::windowAspect)));
        layout.warn(w.line, "[" + w.section + "] has no size_mm= and no background to take its size from; drawn " +
                                std::to_string(w.width) + "x" + std::to_string(w.height));
        return;
    }
    if (!w.heightGiven) {
        if (b) {
            // The height keeps the bitmap's proportions: a width of 800 with a 1024×768 background
            // gives lround(800 × 768 / 1024) = 600.
            w.height = std::max(1, int(std::lround(double(w.width) * b->height / b->width)));
        } else {
            w.height = std::max(1, int(std::lround(w.width * panelDefaults::windowAspect)));
            layout.warn(w.line, "[" + w.section + "]'s height follows its background, which the host has not; drawn " +
                                    std::to_string(w.width) + "x" + std::to_string(w.height));
        }
        // Only a height derived here is capped; a given height was already bounded when it was
        // read.
        if (w.height > maxDesignSide) w.height = maxDesignSide;
    }
}

bool isDirectory(const fs::path& p) {
    std::error_code failed;
    return fs::is_directory(p, failed);
}

}  // namespace

// Lower case and forward slashes, so "Inst\Alt" and "inst/alt" give the same key.
std::string PanelGaugeLine::moduleKey() const {
    std::string key = lowerCase(module);
    std::replace(key.begin(), key.end(), '\\', '/');
    return key;
}

// A linear search that returns the first window with this number, or null.
const PanelWindow* PanelLayout::window(int number) const {
    for (const PanelWindow& w : windows)
        if (w.number == number) return &w;
    return nullptr;
}

// Gives "name:12: text", or "name: text" when `line` is 0 or less, as finish() uses for a fault of
// the file as a whole.
std::string PanelLayout::at(int line, const std::string& text) const {
    return name + (line > 0 ? ":" + std::to_string(line) : std::string()) + ": " + shownText(text);
}

void PanelLayout::warn(int line, std::string message) {
    // Kept in line order: most arrive in order, so the place is found from the end.
    auto it = warnings.end();
    while (it != warnings.begin() && std::prev(it)->line > line) --it;
    warnings.insert(it, {line, std::move(message)});
}

// Resolves `relative` one part at a time under `folder`, with backslashes read as slashes. Each
// part is taken as written when it exists, else as the first directory entry whose name matches it
// in lower case. Empty and "." parts are skipped, and ".." is used as given. The result is "" when
// any part is missing.
std::string findInFolder(const std::string& folder, const std::string& relative) {
    fs::path at = folder.empty() ? fs::path(".") : fs::path(folder);
    std::string path = relative;
    std::replace(path.begin(), path.end(), '\\', '/');
    size_t start = 0;
    // The `<=` lets the final part, which has no slash after it, be handled; `start` then passes
    // the end and the loop stops.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const std::string part = path.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".") continue;
        std::error_code failed;
        fs::path exact = at / part;
        if (!fs::exists(exact, failed) && part != "..") {
            const std::string wanted = lowerCase(part);
            bool found = false;
            // An error opening or advancing the directory ends the search with nothing found.
            for (fs::directory_iterator it(at, failed), stop; !failed && it != stop; it.increment(failed))
                if (lowerCase(it->path().filename().string()) == wanted) {
                    exact = it->path();
                    found = true;
                    break;
                }
            if (!found) return {};
        }
        at = exact;
    }
    std::error_code failed;
    return fs::exists(at, failed) ? at.string() : std::string();
}

// A path that is not a directory is taken as the panel file itself, without checking that it
// exists; reading it later reports that.
bool findPanelFile(const std::string& path, const std::string& variant, std::string& found, std::string& error) {
    if (!isDirectory(path)) {
        if (!variant.empty()) return error = "--variant picks a panel folder of an aircraft folder, not of " + path, false;
        found = path;
        return true;
    }
    const std::string folder = variant.empty() ? "panel" : "panel." + variant;
    // An aircraft folder holds its panel folder; a panel folder holds panel.cfg.
    std::string file = findInFolder(path, folder + "/panel.cfg");
    // The fallback to a panel.cfg directly in the folder applies only without a variant, so a path
    // may name either an aircraft folder or a panel folder.
    if (file.empty() && variant.empty()) file = findInFolder(path, "panel.cfg");
    if (file.empty() || isDirectory(file))
        return error = path + ": no " + folder + "/panel.cfg in this folder" +
                       (variant.empty() ? " (nor a panel.cfg)" : ""),
               false;
    found = file;
    return true;
}

// Everything is built in a local layout and moved into `out` only on success, so `out` stays as it
// was on any failure. Only its `folder` is carried over into the new layout.
bool parsePanelConfig(std::string_view text, const std::string& name, PanelLayout& out, std::string& error) {
    PanelLayout layout;
    layout.name = name;
    Profile profile;
    std::string why;
    if (!readProfile(text, profile, why)) return error = name + ": " + why, false;
    try {
        Reader(layout).read(profile);
    } catch (const Failure& e) {
        error = e.message;
        return false;
    }
    // A window without a background has its size now; one with a background waits for it.
    for (PanelWindow& w : layout.windows)
        if (w.file.empty()) settleSize(layout, w);
    layout.folder = out.folder;
    out = std::move(layout);
    return true;
}

// Pads only below 10: 7 gives "07", and 123 gives "123".
std::string twoDigits(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

bool readPanelBytes(const std::string& path, const std::string& name, std::string& bytes, std::string& error) {
    std::string why;
    if (!readWholeFile(path, maxFileBytes, bytes, why)) return error = name + ": " + why, false;
    return true;
}

// `name` defaults to the path in messages. The folder for backgrounds is the file's parent, or "."
// for a bare file name. Each window's bitmap is then loaded and sized, and the raw bytes are
// handed back when `bytes` is given.
bool readPanelFile(const std::string& path, PanelLayout& out, std::string& error, const std::string& name,
                   std::string* bytes) {
    const std::string shown = name.empty() ? path : name;
    std::string text;
    if (!readPanelBytes(path, shown, text, error)) return false;
    PanelLayout layout;
    if (!parsePanelConfig(text, shown, layout, error)) return false;
    const fs::path folder = fs::path(path).parent_path();
    layout.folder = folder.empty() ? "." : folder.string();
    for (PanelWindow& w : layout.windows) settleWindow(layout, w);
    out = std::move(layout);
    if (bytes) *bytes = std::move(text);
    return true;
}

// Clears any earlier background first, so calling this again after the folder or file changes
// starts afresh. A missing or undecodable bitmap leaves the window without one, with a warning on
// its file line, and its size is then derived without it.
void settleWindow(PanelLayout& layout, PanelWindow& w) {
    w.background = nullptr;
    if (w.file.empty()) return;
    const std::string file = findInFolder(layout.folder, w.file);
    std::string bytes, why;
    auto bitmap = std::make_shared<Bitmap>();
    if (file.empty())
        why = "not found in " + layout.folder;
    else if (readWholeFile(file, maxBitmapFileBytes, bytes, why) &&
             decodeBmpFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), *bitmap, why))
        w.background = std::move(bitmap);
    if (!w.background) layout.warn(w.fileLine, "background " + w.file + ": " + why + "; the window is drawn in its colour");
    settleSize(layout, w);
}

}  // namespace host
