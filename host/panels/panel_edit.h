// Editing a panel file as its author wrote it: the editor knows the line each window and gauge
// came from and changes only those lines; every other byte (comments, blank lines, key order
// and case, spacing, sections and keys the host does not read, the sixth field of a gauge
// line, CR LF or LF, code-page bytes, a byte-order mark) is written back as it was read, so a
// file loaded and saved with no edit keeps its bytes.
//
// Each edit is checked against the file as it stands before anything changes, and the file is
// read again after it, so that one edit after another sees the lines as they now are.
// Saving writes beside the file and renames over it, keeping the previous version as FILE.bak,
// and refuses when the file on disk is no longer the one that was read.
// Uses: panels/.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/panels/panel_file.h"
#include "host/panels/profile.h"

namespace host {

class PanelEditor {
public:
    // Reads `bytes`; `name` is what messages call the file. False with `error` when the file
    // cannot be read as a panel (see parsePanelConfig).
    bool load(std::string_view bytes, const std::string& name, std::string& error);

    const PanelLayout& layout() const { return layout_; }
    const std::string& loaded() const { return loaded_; }  // the bytes as read
    std::string text() const;                             // the bytes with the edits

    // Each edit: false with `error` naming the file and the window or gauge, nothing changed.
    // `window` is the number of [WindowNN] (a cockpit's is virtualCockpitBase + NN), `gauge`
    // the NN of its gaugeNN line.
    bool move(int window, int gauge, int64_t x, int64_t y, std::string& error);
    // The width, and the height when given (a height already written stays as it is).
    bool resize(int window, int gauge, int64_t width, std::optional<int64_t> height, std::string& error);
    // A new gaugeNN line naming `label` (MODULE or MODULE!GAUGE); its number in `number`.
    bool add(int window, const std::string& label, int64_t x, int64_t y, std::optional<int64_t> width,
             std::optional<int64_t> height, int& number, std::string& error);
    bool remove(int window, int gauge, std::string& error);
    // The gauge line's key takes the number `to` (free in its window); nothing else changes.
    bool renumber(int window, int gauge, int to, std::string& error);
    // The window's size_mm= (written where the section has it, else added after its last
    // setting before the gauge lines).
    bool setWindowSize(int window, int64_t width, int64_t height, std::string& error);
    // The bitmap the window draws: the file_1024= or file= it reads, else a new file=.
    bool setBackground(int window, const std::string& file, std::string& error);

    // Takes back the latest edit not taken back yet, or makes again the latest one taken back;
    // a new edit forgets what was taken back. The lines come back exactly as they were, so
    // undoing every edit gives the bytes as read. False with `error` when there is none.
    bool undo(std::string& error);
    bool redo(std::string& error);
    size_t undoable() const { return undo_.size(); }
    size_t redoable() const { return redo_.size(); }
    // The edits kept for undo; the oldest go first.
    static constexpr size_t keptEdits = 500;

    // The line (1 on) the last edit changed, added or removed.
    int editedLine() const { return editedLine_; }

private:
    struct Line {
        std::string bytes;   // without its line end
        std::string ending;  // "", "\n" or "\r\n"
    };
    // The lines before an edit, and the line it changed; shared, so that a copy of the
    // editor (an edit tried first) costs no copy of its history.
    struct Version {
        std::shared_ptr<const std::vector<Line>> lines;
        int editedLine = 0;
    };

    const PanelWindow* findWindow(int window, std::string& error) const;
    const PanelGaugeLine* findGauge(int window, int gauge, std::string& error) const;
    // One to four of the numbers X, Y, W, H of a gauge line set, the rest kept.
    bool setNumbers(const PanelWindow& w, const PanelGaugeLine& g, const std::vector<std::optional<int64_t>>& numbers,
                    std::string& error);
    static std::string outOfBounds(const std::vector<std::optional<int64_t>>& numbers);
    // The value of the first `key` (lower case) of the window's section set to `value`, the
    // rest of its line kept; a new line `key=value` when the section has none.
    bool setSetting(const PanelWindow& w, const std::string& key, const std::string& value, std::string& error);
    std::string lineEnding() const;
    // The lines read again after an edit; back to `before` when they no longer read. An edit
    // that reads is kept for undo.
    bool settle(std::vector<Line> before, std::string& error);
    bool reread(std::string& error);
    bool takeBack(std::vector<Version>& from, std::vector<Version>& to, const char* what, std::string& error);
    std::string refusal(const std::string& what) const { return layout_.name + ": " + what; }

    std::string name_;
    std::string loaded_;
    bool byteOrderMark_ = false;
    std::vector<Line> lines_;
    Profile profile_;
    PanelLayout layout_;
    int editedLine_ = 0;
    std::vector<Version> undo_, redo_;
};

// The unified diff of two texts, line by line, with three lines of context and headers
// "--- a/NAME" and "+++ b/NAME"; empty when they are the same.
std::string unifiedDiff(const std::string& before, const std::string& after, const std::string& name);

// Writes `text` over the file at `path`, which was read as `loaded`: to PATH.tmp beside it,
// then the file as it stands kept as PATH.bak (an older one replaced), then PATH.tmp renamed
// over the file. Refused when the file's bytes are no longer `loaded`, unless `force`. On any
// failure the file is as it was and PATH.tmp is gone; `error` names the file as `name`.
bool savePanelFile(const std::string& path, const std::string& name, const std::string& loaded,
                   const std::string& text, bool force, std::string& error);

}  // namespace host
