// The live panel's model: its modules, update cycle, sweeps, session recording and the
// reloading of rebuilt module files. Native build only; uses the host's core and POSIX file
// calls.
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "module_file.h"
#include "numbers.h"
#include "serve.h"

namespace host::serve {

namespace {

// A module copy's name keeps everything before the first dot of the file name.
std::string stem(const std::string& path) {
    size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = name.find('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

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

LivePanel::LivePanel(double rate, bool watch) : rate_(rate > 0 && std::isfinite(rate) ? rate : 18), watch_(watch) {
    if (watch_) {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/panelhost-serve-XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (mkdtemp(name.data())) copyDir_ = name.data();
    }
}

LivePanel::~LivePanel() {
    std::lock_guard<std::mutex> guard(lock_);
    for (Entry& e : entries_)
        if (e.module) panel_.unload(e.module);
    entries_.clear();
    // Every copy loaded stays until here: a removed file's inode could be given to a later
    // copy, and the dynamic linker would take that copy for a library it still has mapped.
    for (const std::string& copy : copies_) std::remove(copy.c_str());
    if (!copyDir_.empty()) rmdir(copyDir_.c_str());
}

LivePanel::FileSignature LivePanel::signatureOf(const std::string& path) {
    struct stat st {};
    FileSignature s;
    if (stat(path.c_str(), &st) != 0) return s;
    s.exists = true;
    s.size = int64_t(st.st_size);
    s.mtimeNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    s.inode = int64_t(st.st_ino);
    return s;
}

// Loads `path` as a module of the panel under the entry's name: from a fresh private copy
// when watching, so the file can be rebuilt while the module runs and dlopen never hands
// back the mapping of an earlier build.
Module* LivePanel::loadFile(const std::string& name, const std::string& path, std::string& loadedFrom,
                            std::string& error) {
    loadedFrom = path;
    if (watch_) {
        if (copyDir_.empty()) {
            error = "no directory for the module copies";
            return nullptr;
        }
        if (!checkModuleFile(path, error)) return nullptr;
        loadedFrom = copyDir_ + "/" + name + "." + std::to_string(copies_.size() + 1) + ".so";
        copies_.push_back(loadedFrom);
        if (!copyFile(path, loadedFrom)) {
            error = "cannot read module file " + path;
            return nullptr;
        }
    }
    Module* m = panel_.load(loadedFrom, error);
    if (!m) {
        replaceAll(error, loadedFrom, path);
        return nullptr;
    }
    m->name = name;
    m->path = path;
    return m;
}

bool LivePanel::add(const std::string& path, std::string& error) {
    std::lock_guard<std::mutex> guard(lock_);
    std::string name = stem(path);
    if (entry(name)) {
        error = "a module named " + name + " is loaded already";
        return false;
    }
    Entry e;
    e.name = name;
    e.path = path;
    e.loaded = e.seen = signatureOf(path);
    if (!e.loaded.exists) {
        error = "module file not found: " + path;
        return false;
    }
    e.module = loadFile(name, path, e.loadedFrom, error);
    if (!e.module) return false;
    panel_.start(*e.module);
    entries_.push_back(e);
    // A scenario names the module the way `panelhost run` finds it again.
    std::string resolved = resolveModule(name, moduleDirs);
    initialLoads_.push_back("load " + (resolved == path ? name : path));
    return true;
}

LivePanel::Entry* LivePanel::entry(const std::string& name) {
    for (Entry& e : entries_)
        if (e.name == name) return &e;
    return nullptr;
}

void LivePanel::record(const std::string& line) { actions_.push_back({ticks_, line}); }

void LivePanel::setVariable(uint32_t token, double value) {
    panel_.variables.set(token, value);
    record("set " + std::to_string(token) + " " + formatDouble(value));
}

void LivePanel::tick() {
    std::lock_guard<std::mutex> guard(lock_);
    for (const Sweep& s : sweeps_) {
        // Up and back once per period: a triangle from `from` to `to` and back.
        double phase = double(ticks_ - s.startTick) / (s.seconds * rate_);
        double f = phase - std::floor(phase);
        double v = f < 0.5 ? s.from + (s.to - s.from) * 2 * f : s.to - (s.to - s.from) * (2 * f - 1);
        setVariable(s.token, v);
    }
    panel_.frame();
    ++ticks_;
}

long LivePanel::ticks() {
    std::lock_guard<std::mutex> guard(lock_);
    return ticks_;
}

void LivePanel::watchFiles(Clock::time_point now) {
    if (!watch_) return;
    std::lock_guard<std::mutex> guard(lock_);
    for (Entry& e : entries_) {
        FileSignature s = signatureOf(e.path);
        if (!(s == e.seen)) {
            e.seen = s;
            e.seenSince = now;
            e.pending = !(s == e.loaded);
            continue;
        }
        if (!e.pending || now - e.seenSince < settleTime) continue;
        e.pending = false;
        e.loaded = s;  // tried once: the next change of the file tries again
        if (!s.exists)
            e.error = "module file " + e.path + " is missing; build " + std::to_string(e.generation) +
                      " keeps running";
        else
            reload(e);
    }
}

void LivePanel::reload(Entry& e) {
    std::string error, loadedFrom;
    // The new build is loaded before the old one goes, so a broken file costs nothing.
    Module* fresh = loadFile(e.name + "-next", e.path, loadedFrom, error);
    if (!fresh) {
        e.error = error + "; build " + std::to_string(e.generation) + " keeps running";
        return;
    }
    panel_.unload(e.module);  // kill, then free
    fresh->name = e.name;
    e.module = fresh;
    e.loadedFrom = loadedFrom;
    ++e.generation;
    e.error.clear();
    panel_.start(*fresh);
    record("# " + e.name + " reloaded: build " + std::to_string(e.generation));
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

}  // namespace host::serve
