// The live panel's model: its modules, its update cycle and schedule, the session recording
// (bounded) and the reloading of rebuilt module files.
// Uses: core/ and live/.
#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include <algorithm>
#include <filesystem>
#include <random>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <sstream>

#include "host/core/module_file.h"
#include "host/core/numbers.h"
#include "host/live/live_panel.h"

namespace host::live {

namespace {

bool copyFile(const std::string& from, const std::string& to) {
    std::ifstream in(from, std::ios::binary);
    if (!in) return false;
    std::ofstream out(to, std::ios::binary | std::ios::trunc);
    out << in.rdbuf();
    out.close();
    return bool(out) && !in.bad();
}

void replaceAll(std::string& text, const std::string& what, const std::string& with) {
    if (what.empty()) return;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

}  // namespace

// The module copies go in a folder of their own under the system's temporary folder, made
// afresh (a name another process took is not reused) and readable by this user only.
LivePanel::LivePanel(double rate, bool watch)
    : rate_(std::isfinite(rate) ? std::clamp(rate, Limits::lowestRate, Limits::highestRate) : 18), watch_(watch) {
    namespace fs = std::filesystem;
    std::error_code failed;
    const fs::path tmp = fs::temp_directory_path(failed);
    if (failed) return;
    std::random_device random;
    for (int attempt = 0; attempt < 16 && copyDir_.empty(); ++attempt) {
        char name[32];
        std::snprintf(name, sizeof name, "panelhost-serve-%08x", unsigned(random()));
        const fs::path dir = tmp / name;
        if (fs::create_directory(dir, failed) && !failed) {
            fs::permissions(dir, fs::perms::owner_all, failed);
            copyDir_ = dir.string();
        }
    }
}

LivePanel::~LivePanel() {
    std::lock_guard<std::mutex> guard(lock_);
    for (Entry& e : entries_) {
        if (e.module) panel_.unload(e.module);
        if (e.loadedFrom != e.path) std::remove(e.loadedFrom.c_str());
    }
    entries_.clear();
    if (magnetoView_) UnmapViewOfFile(magnetoView_);
    std::error_code failed;
    if (!copyDir_.empty()) std::filesystem::remove(copyDir_, failed);
}

LivePanel::FileSignature LivePanel::signatureOf(const std::string& path) {
    FileSignature s;
#if defined(_WIN32)
    // Windows has no inode: a file replaced by a rename shows in its time and size.
    namespace fs = std::filesystem;
    std::error_code failed;
    const auto size = fs::file_size(path, failed);
    if (failed) return s;
    const auto time = fs::last_write_time(path, failed);
    if (failed) return s;
    s.exists = true;
    s.size = int64_t(size);
    s.mtimeNs = int64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count());
#else
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return s;
    s.exists = true;
    s.size = int64_t(st.st_size);
    s.mtimeNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    s.inode = int64_t(st.st_ino);
#endif
    return s;
}

// A module runs from a private copy, so its file can be rebuilt or copied over meanwhile (as
// a developer does, watching or not) without the running code changing under the panel, and
// the dynamic linker never hands back the mapping of an earlier build. The file is checked
// before it is copied: only a regular, complete module file within the size cap is.
std::string LivePanel::copyOf(const std::string& name, const std::string& path, std::string& error) {
    if (copyDir_.empty()) {
        error = "no directory for the module copies";
        return {};
    }
    if (!checkModuleFile(path, error)) return {};
    const std::string copy = copyDir_ + "/" + name + "." + std::to_string(++copiesMade_) + moduleExtension();
    if (!copyFile(path, copy)) {
        std::remove(copy.c_str());
        error = "cannot read module file " + path;
        return {};
    }
    return copy;
}

// Loads the module from `copy` (the file itself when not watching) under the entry's name.
// The caller holds the lock.
Module* LivePanel::loadFile(const std::string& name, const std::string& path, const std::string& copy,
                            std::string& error) {
    Module* m = panel_.load(copy, error);
    if (!m) {
        replaceAll(error, copy, path);
        return nullptr;
    }
    m->name = name;
    m->path = path;
    return m;
}

bool LivePanel::add(const std::string& path, std::string& error) {
    std::lock_guard<std::mutex> guard(lock_);
    if (!addHeld(path, error)) return false;
    // A scenario names the module the way `panelhost run` finds it again.
    const std::string name = moduleName(path);
    const std::string resolved = resolveModule(name, moduleDirs);
    initialLoads_.push_back("load " + (resolved == path ? name : path));
    return true;
}

Module* LivePanel::addHeld(const std::string& path, std::string& error) {
    const std::string name = moduleName(path);
    const FileSignature signature = signatureOf(path);
    if (!signature.exists) {
        error = "module file not found: " + path;
        return nullptr;
    }
    if (entry(name)) {
        error = "a module named " + name + " is loaded already";
        return nullptr;
    }
    const std::string copy = copyOf(name, path, error);
    if (copy.empty()) return nullptr;
    Entry e;
    e.name = name;
    e.path = path;
    e.loadedFrom = copy;
    e.module = loadFile(name, path, copy, error);
    if (!e.module) {
        if (copy != path) std::remove(copy.c_str());
        return nullptr;
    }
    panel_.start(*e.module);
    entries_.push_back(e);
    watched_.push_back({name, path, signature, signature, {}, false});
    return e.module;
}

void LivePanel::drop(Module* m) {
    auto e = std::find_if(entries_.begin(), entries_.end(), [m](const Entry& x) { return x.module == m; });
    if (e == entries_.end()) return;
    panel_.unload(m);
    if (e->loadedFrom != e->path) std::remove(e->loadedFrom.c_str());
    std::erase_if(watched_, [&](const Watched& w) { return w.name == e->name; });
    std::erase_if(initialLoads_, [&](const std::string& l) { return l == "load " + e->name || l == "load " + e->path; });
    entries_.erase(e);
}

LivePanel::Entry* LivePanel::entry(const std::string& name) {
    for (Entry& e : entries_)
        if (e.name == name) return &e;
    return nullptr;
}

// The saved session keeps its latest lines; when it grows past its bound the older half goes
// and the file says so.
void LivePanel::record(const std::string& line) {
    actions_.push_back({ticks_, line});
    if (actions_.size() > Limits::keptActions) {
        const size_t cut = actions_.size() / 2;
        actionsCut_ += long(cut);
        actions_.erase(actions_.begin(), actions_.begin() + long(cut));
    }
}

// The event log keeps its latest entries; event numbers go on counting the ones dropped.
void LivePanel::trimEvents() {
    std::vector<Event>& events = panel_.events;
    if (events.size() <= Limits::keptEvents) return;
    const size_t cut = events.size() - Limits::keptEvents;
    events.erase(events.begin(), events.begin() + long(cut));
    eventsDropped_ += cut;
    told_.nextEvent = std::max(told_.nextEvent, eventsDropped_);
}

void LivePanel::tick() {
    std::lock_guard<std::mutex> guard(lock_);
    panel_.frame();
    ++ticks_;
    trimEvents();
    publish();
}

long LivePanel::ticks() {
    std::lock_guard<std::mutex> guard(lock_);
    return ticks_;
}

void LivePanel::wake() {
    std::lock_guard<std::mutex> guard(scheduleLock_);
    schedule_.notify_all();
}

// A page's action (a click, a value, a sweep) brings the next cycle forward, so its pixels
// reach the page within the cycle rather than at the next one due.
void LivePanel::actionTaken() {
    std::lock_guard<std::mutex> guard(scheduleLock_);
    actionWaiting_ = true;
    schedule_.notify_all();
}

void LivePanel::run(const std::atomic<bool>& stopping) {
    using namespace std::chrono;
    const auto period = duration_cast<Clock::duration>(duration<double>(1.0 / rate_));
    auto due = Clock::now();
    auto last = due - period;
    while (!stopping) {
        bool early = false;
        {
            std::unique_lock<std::mutex> l(scheduleLock_);
            for (;;) {
                if (stopping) return;
                if (paused_) {
                    if (stepsWanted_ > 0) {
                        --stepsWanted_;
                        break;
                    }
                    schedule_.wait_for(l, milliseconds(200));
                    due = Clock::now();
                    continue;
                }
                // Early for an action, but never nearer than half a period to the last cycle.
                const auto now = Clock::now();
                const auto at = actionWaiting_ ? std::min(due, std::max(last + period / 2, now)) : due;
                if (now >= at) {
                    early = now < due;
                    break;
                }
                schedule_.wait_until(l, at);
            }
            actionWaiting_ = false;
        }
        const auto started = Clock::now();
        tick();
        watchFiles(started);
        // A steady rate: each cycle is due one period after the last one was, so a slow cycle is
        // made up for; a cycle brought forward starts the schedule again from itself; after a
        // long stall the schedule starts again from now.
        due = early ? started + period : due + period;
        if (started - due > seconds(1)) due = started;
        last = started;
    }
}

void LivePanel::watchFiles(Clock::time_point now) {
    if (!watch_) return;
    readBuildStatus();
    for (Watched& w : watched_) {
        const FileSignature s = signatureOf(w.path);
        if (!(s == w.seen)) {
            w.seen = s;
            w.seenSince = now;
            w.pending = !(s == w.loaded);
            continue;
        }
        if (!w.pending || now - w.seenSince < settleTime) continue;
        w.pending = false;
        w.loaded = s;  // tried once: the next change of the file tries again
        if (!s.exists) {
            std::lock_guard<std::mutex> guard(lock_);
            Entry* e = entry(w.name);
            e->error = "module file " + w.path + " is missing; build " + std::to_string(e->generation) + " keeps running";
            if (log) *log << "panelhost serve: " << e->error << std::endl;
            continue;
        }
        reload(w);
    }
}

// The rebuild loop's word on its latest build, read when the file changed. At most 64 KB of
// it is read and at most 20 lines of its log kept: it is shown, not stored.
void LivePanel::readBuildStatus() {
    if (buildStatusFile.empty()) return;
    const FileSignature s = signatureOf(buildStatusFile);
    if (s == buildStatusSeen_) return;
    buildStatusSeen_ = s;
    BuildStatus status;
    std::ifstream in(buildStatusFile, std::ios::binary);
    std::string line;
    size_t read = 0, kept = 0;
    if (in && std::getline(in, line)) {
        read += line.size();
        status.failed = line.rfind("failed", 0) == 0;
        while (status.failed && read < 65536 && std::getline(in, line)) {
            read += line.size() + 1;
            if (line.rfind("modules:", 0) == 0) {
                std::istringstream names(line.substr(8));
                for (std::string name; names >> name;) status.modules.push_back(name);
            } else if (kept < 20) {
                status.log += line + "\n";
                ++kept;
            }
        }
    }
    std::lock_guard<std::mutex> guard(lock_);
    build_ = std::move(status);
}

void LivePanel::reload(Watched& w) {
    std::string error;
    // The file is checked and copied before the panel is held; the new build is loaded before
    // the old one goes, so a broken file costs nothing.
    const std::string copy = copyOf(w.name, w.path, error);
    std::lock_guard<std::mutex> guard(lock_);
    Entry& e = *entry(w.name);
    Module* fresh = copy.empty() ? nullptr : loadFile(w.name + "-next", w.path, copy, error);
    if (!fresh) {
        if (!copy.empty() && copy != w.path) std::remove(copy.c_str());
        e.error = error + "; build " + std::to_string(e.generation) + " keeps running";
        if (log) *log << "panelhost serve: " << e.name << " not reloaded: " << e.error << std::endl;
        return;
    }
    panel_.unload(e.module);  // kill, then free
    // The copy the old build ran from is no longer mapped: it goes.
    if (e.loadedFrom != e.path) std::remove(e.loadedFrom.c_str());
    fresh->name = e.name;
    e.module = fresh;
    e.loadedFrom = copy;
    ++e.generation;
    e.error.clear();
    panel_.start(*fresh);
    record("# " + e.name + " reloaded: build " + std::to_string(e.generation));
    if (log) *log << "panelhost serve: reloaded " << e.name << " (build " << e.generation << ")" << std::endl;
    std::lock_guard<std::mutex> pictures(picturesLock_);
    for (auto it = pictures_.begin(); it != pictures_.end();)
        it = it->first.starts_with(e.name + "|") ? pictures_.erase(it) : std::next(it);
}

std::string LivePanel::scenario() {
    std::lock_guard<std::mutex> guard(lock_);
    return scenarioLocked();
}

std::string LivePanel::scenarioLocked() {
    std::ostringstream out;
    out << "# A session of the live panel (" << formatDouble(rate_)
        << " updates a second), replayed by: panelhost run FILE\n";
    if (actionsCut_ > 0)
        out << "# The session keeps its latest " << Limits::keptActions / 2 << " to " << Limits::keptActions
            << " actions: its first " << actionsCut_
            << " were cut here, so the updates before the first action below run without them.\n";
    for (const std::string& line : initialLoads_) out << line << "\n";
    long at = 0;
    for (const Action& a : actions_) {
        if (a.tick > at) out << "update " << (a.tick - at) << "\n";
        at = a.tick;
        out << a.line << "\n";
    }
    if (ticks_ > at) out << "update " << (ticks_ - at) << "\n";
    return out.str();
}

}  // namespace host::live
