// Editing a panel file line by line, its diff, and saving it beside itself.
// Uses: panels/ (the panel file and profile readers).
#include "host/panels/panel_edit.h"

#include <cstdio>
#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif
#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <system_error>

namespace host {

namespace {

namespace fs = std::filesystem;
using namespace panelLimits;

std::string sectionOf(int window) {
    return window >= virtualCockpitBase ? "VCockpit" + twoDigits(window - virtualCockpitBase)
                                        : "Window" + twoDigits(window);
}

bool blank(char c) { return c == ' ' || c == '\t'; }

// Where a comment starts on a line, as the profile reader cuts it: at the first `//` or `;`.
size_t commentStart(std::string_view line) {
    return std::min({line.find("//"), line.find(';'), line.size()});
}

// A field of a KEY=VALUE line: where its text lies between the blanks around it.
struct FieldPlace {
    size_t start, end;  // the text, trimmed
};

// The comma-separated fields of a setting line's value, in the line's own offsets.
std::vector<FieldPlace> fieldPlaces(std::string_view line) {
    const size_t stop = commentStart(line);
    size_t at = line.find('=') + 1;
    std::vector<FieldPlace> out;
    for (;;) {
        size_t comma = line.find(',', at);
        const size_t end = comma == std::string_view::npos || comma > stop ? stop : comma;
        size_t a = at, b = end;
        while (a < b && blank(line[a])) ++a;
        while (b > a && blank(line[b - 1])) --b;
        out.push_back({a, b});
        if (end == stop) return out;
        at = end + 1;
    }
}

// What a line writes after a comma: the blanks after its first one; ", " where it has none.
std::string commaStyle(std::string_view line) {
    const size_t stop = commentStart(line);
    const size_t comma = line.find(',', line.find('=') + 1);
    if (comma == std::string_view::npos || comma >= stop) return ", ";
    size_t end = comma + 1;
    while (end < stop && blank(line[end])) ++end;
    return std::string(line.substr(comma, end - comma));
}

// A gauge key as the simulator reads it ("gauge07", "Gauge100"), with its number.
bool gaugeKey(std::string_view lowered, int& number) {
    if (lowered.size() < 7 || lowered.size() > 8 || lowered.substr(0, 5) != "gauge") return false;
    number = 0;
    for (char c : lowered.substr(5)) {
        if (c < '0' || c > '9') return false;
        number = number * 10 + (c - '0');
    }
    return lowered.size() - 5 == std::max<size_t>(2, std::to_string(number).size());
}

// The bounds an edit's numbers are checked against: positions either sign, sizes from 1.
struct Bound {
    const char* what;
    int64_t low, high;
};
const Bound numberBounds[] = {
    {"x", -maxCoordinate, maxCoordinate},
    {"y", -maxCoordinate, maxCoordinate},
    {"width", 1, maxDesignSide},
    {"height", 1, maxDesignSide},
};

}  // namespace

bool PanelEditor::load(std::string_view bytes, const std::string& name, std::string& error) {
    Profile profile;
    std::string why;
    if (!readProfile(bytes, profile, why)) return error = name + ": " + why, false;
    PanelLayout layout;
    if (!parsePanelConfig(bytes, name, layout, error)) return false;
    std::vector<Line> lines;
    for (const ProfileLine& l : profile.lines)
        lines.push_back({std::string(bytes.substr(l.offset, l.length)),
                         l.ending == 2 ? "\r\n" : l.ending == 1 ? "\n" : ""});
    name_ = name;
    loaded_ = std::string(bytes);
    byteOrderMark_ = profile.byteOrderMark;
    lines_ = std::move(lines);
    profile_ = std::move(profile);
    layout_ = std::move(layout);
    editedLine_ = 0;
    undo_.clear();
    redo_.clear();
    return true;
}

std::string PanelEditor::text() const {
    std::string out = byteOrderMark_ ? "\xEF\xBB\xBF" : "";
    for (const Line& l : lines_) out += l.bytes + l.ending;
    return out;
}

const PanelWindow* PanelEditor::findWindow(int window, std::string& error) const {
    if (const PanelWindow* w = layout_.window(window)) return w;
    std::string known;
    for (const PanelWindow& w : layout_.windows) known += (known.empty() ? "[" : ", [") + w.section + "]";
    error = refusal("no [" + sectionOf(window) + "] (its windows: " + known + ")");
    return nullptr;
}

const PanelGaugeLine* PanelEditor::findGauge(int window, int gauge, std::string& error) const {
    const PanelWindow* w = findWindow(window, error);
    if (!w) return nullptr;
    for (const PanelGaugeLine& g : w->gauges)
        if (g.number == gauge) return &g;
    error = refusal("[" + w->section + "] has no gauge" + twoDigits(gauge));
    return nullptr;
}

bool PanelEditor::reread(std::string& error) {
    const std::string now = text();
    Profile profile;
    PanelLayout layout;
    std::string why;
    if (!readProfile(now, profile, why) || !parsePanelConfig(now, name_, layout, why))
        return error = refusal("the edit would leave a file that does not read: " + why), false;
    profile_ = std::move(profile);
    layout_ = std::move(layout);
    return true;
}

bool PanelEditor::settle(std::vector<Line> before, std::string& error) {
    if (!reread(error)) {
        lines_ = std::move(before);
        return false;
    }
    if (undo_.size() == keptEdits) undo_.erase(undo_.begin());
    undo_.push_back({std::make_shared<const std::vector<Line>>(std::move(before)), editedLine_});
    redo_.clear();
    return true;
}

// The lines `from` kept last become the editor's; the lines they replace go to `to`. Every
// version kept was read once, so it reads again.
bool PanelEditor::takeBack(std::vector<Version>& from, std::vector<Version>& to, const char* what,
                           std::string& error) {
    if (from.empty()) return error = refusal(std::string("no edit to ") + what), false;
    Version v = std::move(from.back());
    from.pop_back();
    to.push_back({std::make_shared<const std::vector<Line>>(std::move(lines_)), v.editedLine});
    lines_ = *v.lines;
    editedLine_ = to.back().editedLine;
    return reread(error);
}

bool PanelEditor::undo(std::string& error) { return takeBack(undo_, redo_, "undo", error); }
bool PanelEditor::redo(std::string& error) { return takeBack(redo_, undo_, "redo", error); }

// Why the numbers (X, Y, W, H in that order, a field not set empty) are out of bounds, or "".
std::string PanelEditor::outOfBounds(const std::vector<std::optional<int64_t>>& numbers) {
    for (size_t i = 0; i < numbers.size() && i < std::size(numberBounds); ++i) {
        const Bound& b = numberBounds[i];
        if (numbers[i] && (*numbers[i] < b.low || *numbers[i] > b.high))
            return std::string(b.what) + " is a whole number from " + std::to_string(b.low) + " to " +
                   std::to_string(b.high) + ", got " + std::to_string(*numbers[i]);
    }
    return {};
}

bool PanelEditor::setNumbers(const PanelWindow& w, const PanelGaugeLine& g,
                             const std::vector<std::optional<int64_t>>& numbers, std::string& error) {
    const std::string label = "[" + w.section + "] gauge" + twoDigits(g.number);
    if (const std::string why = outOfBounds(numbers); !why.empty()) return error = refusal(label + ": " + why), false;
    std::vector<Line> before = lines_;
    std::string& line = lines_[size_t(g.line - 1)].bytes;
    const std::string comma = commaStyle(line);
    // Field 0 is the module; X, Y, W and H are fields 1 to 4. A field the line does not have
    // yet is added after its last one, empty ones between, as the simulator reads them.
    for (size_t i = 0; i < numbers.size(); ++i) {
        if (!numbers[i]) continue;
        const std::string number = std::to_string(*numbers[i]);
        std::vector<FieldPlace> places = fieldPlaces(line);
        if (i + 1 < places.size()) {
            const FieldPlace& f = places[i + 1];
            line.replace(f.start, f.end - f.start, number);
            continue;
        }
        std::string added;
        for (size_t k = places.size(); k <= i + 1; ++k) added += comma + (k == i + 1 ? number : "");
        line.insert(places.back().end, added);
    }
    editedLine_ = g.line;
    return settle(std::move(before), error);
}

bool PanelEditor::move(int window, int gauge, int64_t x, int64_t y, std::string& error) {
    const PanelGaugeLine* g = findGauge(window, gauge, error);
    return g && setNumbers(*layout_.window(window), *g, {x, y}, error);
}

bool PanelEditor::resize(int window, int gauge, int64_t width, std::optional<int64_t> height, std::string& error) {
    const PanelGaugeLine* g = findGauge(window, gauge, error);
    return g && setNumbers(*layout_.window(window), *g, {std::nullopt, std::nullopt, width, height}, error);
}

bool PanelEditor::add(int window, const std::string& label, int64_t x, int64_t y, std::optional<int64_t> width,
                      std::optional<int64_t> height, int& number, std::string& error) {
    const PanelWindow* w = findWindow(window, error);
    if (!w) return false;
    const std::string where = "[" + w->section + "]: ";
    const size_t bang = label.find('!');
    const std::string module = label.substr(0, bang);
    const std::string gauge = bang == std::string::npos ? "" : label.substr(bang + 1);
    // What the profile reader would cut or split: a comma ends the field, `;` and `//` start a
    // comment, and a line end ends the line.
    const bool readable = label.find_first_of(",;\r\n") == std::string::npos && label.find("//") == std::string::npos;
    if (trimBlanks(module).empty() || !readable || module.size() > maxNameBytes || gauge.size() > maxNameBytes)
        return error = refusal(where + "a gauge is MODULE or MODULE!NAME, a name not empty, of at most " +
                               std::to_string(maxNameBytes) + " characters and without , ; or //, got '" + label +
                               "'"),
               false;
    if (height && !width) return error = refusal(where + "a height is given with a width"), false;
    if (const std::string why = outOfBounds({x, y, width, height}); !why.empty())
        return error = refusal(where + "the new gauge's " + why), false;
    if (int(w->gauges.size()) >= maxGaugesPerWindow)
        return error = refusal(where + "already has " + std::to_string(maxGaugesPerWindow) +
                               " gauges, the most one window holds"),
               false;

    // The section as the reader found it: its gauge keys, its last setting line, and the
    // gauge line a new one takes its style from (this window's last, else the file's first).
    const ProfileSection* section = nullptr;
    for (const ProfileSection& s : profile_.sections)
        if (s.line == w->line) section = &s;
    std::set<int> used;
    int after = w->line, lastGauge = 0;
    for (const ProfileEntry& e : section->entries) {
        int n = 0;
        after = std::max(after, e.line);
        if (gaugeKey(e.key, n)) used.insert(n), lastGauge = e.line;
    }
    if (lastGauge) after = lastGauge;
    // The first number the window does not use, so that the numbering has no gap.
    number = 0;
    while (used.count(number)) ++number;
    if (number > maxGaugeNumber) return error = refusal(where + "has no free gauge number left"), false;

    const ProfileEntry* model = nullptr;
    for (const ProfileEntry& e : section->entries)
        if (int n = 0; e.line == lastGauge && gaugeKey(e.key, n)) model = &e;
    for (const ProfileSection& s : profile_.sections)
        for (const ProfileEntry& e : s.entries)
            if (int n = 0; !model && gaugeKey(e.key, n)) model = &e;
    std::string indent, keyWord = "gauge", equals = "=", comma = ", ";
    if (model) {
        const std::string& line = lines_[size_t(model->line - 1)].bytes;
        const size_t keyAt = line.find_first_not_of(" \t");
        const size_t eq = line.find('=');
        size_t value = eq + 1;
        while (value < line.size() && blank(line[value])) ++value;
        indent = line.substr(0, keyAt);
        keyWord = model->name.substr(0, 5);
        equals = line.substr(keyAt + model->name.size(), value - keyAt - model->name.size());
        comma = commaStyle(line);
    }
    std::string text = indent + keyWord + twoDigits(number) + equals + label + comma + std::to_string(x) + comma +
                       std::to_string(y);
    if (width) text += comma + std::to_string(*width);
    if (height) text += comma + std::to_string(*height);

    std::vector<Line> before = lines_;
    Line& previous = lines_[size_t(after - 1)];
    Line added{text, lineEnding()};
    if (previous.ending.empty()) std::swap(previous.ending, added.ending);
    lines_.insert(lines_.begin() + after, std::move(added));
    editedLine_ = after + 1;
    return settle(std::move(before), error);
}

// The file's line end: its first line's. A new last line of a file that ends without one
// takes the line end of the line before it, which then has none.
std::string PanelEditor::lineEnding() const {
    for (const Line& l : lines_)
        if (!l.ending.empty()) return l.ending;
    return "\n";
}

bool PanelEditor::renumber(int window, int gauge, int to, std::string& error) {
    const PanelGaugeLine* g = findGauge(window, gauge, error);
    if (!g) return false;
    const PanelWindow& w = *layout_.window(window);
    if (to < 0 || to > maxGaugeNumber)
        return error = refusal("a gauge number is from 0 to " + std::to_string(maxGaugeNumber) + ", got " +
                               std::to_string(to)),
               false;
    for (const PanelGaugeLine& other : w.gauges)
        if (other.number == to && to != gauge)
            return error = refusal("[" + w.section + "] has a gauge" + twoDigits(to) + " already"), false;
    std::vector<Line> before = lines_;
    std::string& line = lines_[size_t(g->line - 1)].bytes;
    const size_t keyAt = line.find_first_not_of(" \t");
    size_t digits = keyAt + 5;  // after "gauge", in the line's own case
    size_t end = digits;
    while (end < line.size() && line[end] >= '0' && line[end] <= '9') ++end;
    line.replace(digits, end - digits, twoDigits(to));
    editedLine_ = g->line;
    return settle(std::move(before), error);
}

bool PanelEditor::setSetting(const PanelWindow& w, const std::string& key, const std::string& value,
                             std::string& error) {
    const ProfileSection* section = nullptr;
    for (const ProfileSection& s : profile_.sections)
        if (s.line == w.line) section = &s;
    std::vector<Line> before = lines_;
    if (const ProfileEntry* e = section->find(key)) {
        std::string& line = lines_[size_t(e->line - 1)].bytes;
        size_t at = line.find('=') + 1;
        while (at < line.size() && blank(line[at])) ++at;
        // The value as read ends where its trailing blanks or its comment begin.
        const size_t found = e->value.empty() ? std::string::npos : line.find(e->value, at);
        if (found == std::string::npos) line.insert(at, value);
        else line.replace(found, e->value.size(), value);
        editedLine_ = e->line;
    } else {
        // After the section's last setting that is not a gauge line, else after its header.
        int after = section->line;
        for (const ProfileEntry& entry : section->entries)
            if (int n = 0; !gaugeKey(entry.key, n) && entry.line > after) after = entry.line;
        Line& previous = lines_[size_t(after - 1)];
        Line added{key + "=" + value, lineEnding()};
        if (previous.ending.empty()) std::swap(previous.ending, added.ending);
        lines_.insert(lines_.begin() + after, std::move(added));
        editedLine_ = after + 1;
    }
    return settle(std::move(before), error);
}

bool PanelEditor::setWindowSize(int window, int64_t width, int64_t height, std::string& error) {
    const PanelWindow* w = findWindow(window, error);
    if (!w) return false;
    for (const int64_t side : {width, height})
        if (side < 1 || side > maxDesignSide)
            return error = refusal("[" + w->section + "]: a window's width and height are whole numbers from 1 to " +
                                   std::to_string(maxDesignSide) + ", got " + std::to_string(side)),
                   false;
    return setSetting(*w, "size_mm", std::to_string(width) + "," + std::to_string(height), error);
}

bool PanelEditor::setBackground(int window, const std::string& file, std::string& error) {
    const PanelWindow* w = findWindow(window, error);
    if (!w) return false;
    const bool readable = file.find_first_of(",;\r\n") == std::string::npos && file.find("//") == std::string::npos;
    if (trimBlanks(file).empty() || trimBlanks(file) != file || !readable || file.size() > maxNameBytes)
        return error = refusal("[" + w->section + "]: a background is a bitmap's file name, of at most " +
                               std::to_string(maxNameBytes) + " characters, without blanks around it and without , ; or //, got '" +
                               file + "'"),
               false;
    return setSetting(*w, w->fileKey.empty() ? "file" : w->fileKey, file, error);
}

bool PanelEditor::remove(int window, int gauge, std::string& error) {
    const PanelGaugeLine* g = findGauge(window, gauge, error);
    if (!g) return false;
    std::vector<Line> before = lines_;
    const size_t at = size_t(g->line - 1);
    // A last line without a line end goes with the line end before it.
    if (lines_[at].ending.empty() && at > 0) lines_[at - 1].ending.clear();
    lines_.erase(lines_.begin() + long(at));
    editedLine_ = g->line;
    return settle(std::move(before), error);
}

namespace {

// A text's lines, each with its line end (the last may have none).
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> out;
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find('\n', at);
        const size_t next = end == std::string::npos ? text.size() : end + 1;
        out.push_back(text.substr(at, next - at));
        at = next;
    }
    return out;
}

std::string range(size_t start, size_t count) {
    // An empty range names the line before it, as diff and patch write it.
    return std::to_string(count ? start + 1 : start) + "," + std::to_string(count);
}

}  // namespace

std::string unifiedDiff(const std::string& before, const std::string& after, const std::string& name) {
    const std::vector<std::string> a = splitLines(before), b = splitLines(after);
    size_t head = 0;
    while (head < a.size() && head < b.size() && a[head] == b[head]) ++head;
    if (head == a.size() && head == b.size()) return {};
    size_t tail = 0;
    while (tail < a.size() - head && tail < b.size() - head && a[a.size() - 1 - tail] == b[b.size() - 1 - tail]) ++tail;
    // One hunk from the first line that differs to the last, with three lines of context.
    constexpr size_t context = 3;
    const size_t start = head > context ? head - context : 0;
    const size_t trailing = std::min(tail, context);
    const size_t aEnd = a.size() - tail, bEnd = b.size() - tail;
    std::string out = "--- a/" + name + "\n+++ b/" + name + "\n@@ -" + range(start, aEnd + trailing - start) + " +" +
                      range(start, bEnd + trailing - start) + " @@\n";
    auto emit = [&](char mark, const std::string& line) {
        out += mark;
        out += line;
        if (line.empty() || line.back() != '\n') out += "\n\\ No newline at end of file\n";
    };
    for (size_t i = start; i < head; ++i) emit(' ', a[i]);
    for (size_t i = head; i < aEnd; ++i) emit('-', a[i]);
    for (size_t i = head; i < bEnd; ++i) emit('+', b[i]);
    for (size_t i = aEnd; i < aEnd + trailing; ++i) emit(' ', a[i]);
    return out;
}

bool savePanelFile(const std::string& path, const std::string& name, const std::string& loaded,
                   const std::string& text, bool force, std::string& error) {
    std::error_code failed;
    std::string now, why;
    if (!force && (!readPanelBytes(path, name, now, why) || now != loaded))
        return error = name + " changed on disk since it was read; reload it or save with --force", false;
    const fs::file_status status = fs::status(path, failed);
    const bool exists = fs::exists(status);
    // Renaming over a file needs only its folder to be writable; a file its owner made
    // read-only is left alone all the same.
    if (exists && (status.permissions() & fs::perms::owner_write) == fs::perms::none)
        return error = name + " is read-only; nothing written", false;
    const std::string temporary = path + ".tmp", backup = path + ".bak";
    {
        // Written, flushed and forced to the disk before the rename, so that the name never
        // stands for a file whose bytes are not there yet.
        FILE* out = std::fopen(temporary.c_str(), "wb");
        if (!out) {
            const std::string reason = std::generic_category().message(errno);
            return error = name + ": cannot write " + temporary + " beside it (" + reason + "); nothing written", false;
        }
        bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size() && std::fflush(out) == 0;
#if defined(_WIN32)
        written = written && _commit(_fileno(out)) == 0;
#else
        written = written && fsync(fileno(out)) == 0;
#endif
        written = std::fclose(out) == 0 && written;
        if (!written) {
            fs::remove(temporary, failed);
            return error = name + ": cannot write " + temporary + " beside it; nothing written", false;
        }
    }
    auto undo = [&](const std::string& what, const std::error_code& e) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        error = name + ": " + what + " (" + e.message() + "); the file is as it was";
        return false;
    };
    if (exists) {
        fs::permissions(temporary, status.permissions(), failed);
        failed.clear();
        if (!fs::copy_file(path, backup, fs::copy_options::overwrite_existing, failed) || failed)
            return undo("cannot keep the previous version as " + backup, failed);
    }
    fs::rename(temporary, path, failed);
    if (failed) return undo("cannot rename " + temporary + " over it", failed);
    return true;
}

}  // namespace host
