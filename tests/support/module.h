// Test bench: a gauge module loaded as the panel system loads it and driven through its
// exported records, and the process-wide stand-ins it shares with other modules. Uses the test
// bench's panel, the records and the platform seam with its stand-ins' controls.
#pragma once

#include <cstdint>
#include <vector>

#include "elements.h"
#include "frame/records.h"
#include "frame/simulator.h"
#include "panel.h"
#include "platform/win.h"

namespace testbench {

// A module loaded with LoadLibraryA, its ImportTable given the bench's service table and its
// gauge known to the panel; unloaded when the loader goes. Nothing here allocates, so the
// allocation test can load and drive modules with it.
class Module {
public:
    explicit Module(const char* path);
    ~Module() { unload(); }
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    // Unloads now (the destructor then does nothing).
    void unload();

    bool loaded() const { return gauge_ != nullptr; }
    const char* error() const { return error_; }
    const char* name() const { return name_; }  // the file's name without its extension
    HMODULE handle() const { return handle_; }
    LinkageRecord& linkage() const { return *linkage_; }
    ImportEntry* imports() const { return imports_; }
    GaugeHeader& header() const { return *linkage_->gaugeHeaders[0]; }

    // The gauge's elements in tree order, numbered from 1 as in its element table.
    const ElementTree& tree() const { return gauge_->tree; }
    ElementHeader* element(int number) const;  // stops the program past the end
    // Element `number` as its record; stops the program, naming what it found, when the
    // element is of another kind.
    template <typename Record>
    Record& as(int number) const {
        Record* r = testbench::as<Record>(element(number));
        if (!r) wrongKind(number, kindOf<Record>);
        return *r;
    }
    StaticImageElement& image(int number) const { return as<StaticImageElement>(number); }
    NeedleElement& needle(int number) const { return as<NeedleElement>(number); }
    StringElement& text(int number) const { return as<StringElement>(number); }
    IconElement& icon(int number) const { return as<IconElement>(number); }
    MovingImageElement& moving(int number) const { return as<MovingImageElement>(number); }

    // The lifecycle routines, called as the panel system calls them.
    int32_t query() { return header().queryRoutine(); }
    int32_t install() { return header().installRoutine(handle_); }
    int32_t initialize() { return header().initializeRoutine(); }
    int32_t update() { return header().updateRoutine(); }
    int32_t generate(uint32_t phase) { return header().generateRoutine(phase); }
    int32_t draw() { return header().drawRoutine(); }
    int32_t kill() { return header().killRoutine(); }
    // One panel frame: update, generate (phase 0), draw.
    void frame() {
        update();
        generate(0);
        draw();
    }

    // The mouse list as registered at install (null when none is), and the word it came with.
    MouseRect* mouseList() const { return gauge_->mouseList; }
    HostWord mouseWord() const { return gauge_->mouseWord; }
    // Child rectangles of the installed mouse list (0 when none is installed).
    int rectCount() const;
    // Child rectangle `number` (from 1) of the registered list; stops the program when there
    // is no such rectangle.
    MouseRect& rect(int number) const;
    // A click in child rectangle `number`: its mouse function runs, or the panel system sends
    // its key event. Gives the mouse function's result, or 0 (also for a rectangle the
    // installed list does not have).
    int32_t click(int number);

    // What the panel system does for icon `number` at an update: its variable delivered, its
    // law run and the result kept as its value, which is returned.
    double evaluate(int number);
    // Every icon with a law, in tree order.
    void evaluateIcons();

    // Sound ids this module started since play-log entry `mark` (allocates).
    std::vector<int32_t> soundsSince(uint32_t mark) const;

private:
    [[noreturn]] void wrongKind(int number, int32_t wanted) const;

    HMODULE handle_ = nullptr;
    LinkageRecord* linkage_ = nullptr;
    ImportEntry* imports_ = nullptr;
    Gauge* gauge_ = nullptr;
    char name_[64] = {};
    char error_[320] = {};
};

// A fresh process as far as the modules can tell: no named shared memory, no sound device or
// plays, and an empty recording panel (loaded gauges stay).
void freshProcess();

// The magneto block as any other program of the process sees it, through a view of its own.
class MagnetoBlockView {
public:
    MagnetoBlockView();
    ~MagnetoBlockView();
    MagnetoBlockView(const MagnetoBlockView&) = delete;
    MagnetoBlockView& operator=(const MagnetoBlockView&) = delete;

    bool mapped() const { return view_ != nullptr; }
    sim::MagnetoBlock* operator->() const { return view_; }
    sim::MagnetoBlock& operator*() const { return *view_; }

private:
    sim::MagnetoBlock* view_ = nullptr;
};

}  // namespace testbench
