// The live panel's push channel: each open page follows the views it asks for (a gauge with its
// options) and, after each panel update, is sent only what changed: one JSON message of the
// state that changed, and per view one binary message of the areas whose pixels changed,
// deflated. An idle panel sends nothing. A page that falls behind is sent no pictures until it
// has caught up, then the whole picture. Native build only.
//
// A picture message, little-endian:
//   u8 'P', u8 flags (1: a whole picture, geometry new; 2: the gauge shows no picture),
//   u16 view id, i32 origin x, i32 origin y, u32 width, u32 height (the picture in gauge
//   coordinates), u32 update number, u16 area count,
//   then per area: i32 x, i32 y (gauge coordinates), u16 width, u16 height,
//   then the RGBA rows of every area in that order, top-down, as one raw deflate stream: one
//   stream to inflate per message, however many areas it has.
// Uses: core/, panels/, live/ and libdeflate.
#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include <libdeflate.h>

#include "host/core/reading.h"
#include "host/panels/windows.h"
#include "host/live/live_panel.h"
#include "host/live/json.h"

namespace host::live {

namespace {

struct CompressorFree {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

// Deflate at its quickest: a picture goes out many times a second, so speed counts more than
// size on the loopback the page is on.
libdeflate_compressor* compressor() {
    thread_local std::unique_ptr<libdeflate_compressor, CompressorFree> c{libdeflate_alloc_compressor(1)};
    return c.get();
}

void put8(std::string& out, uint8_t v) { out.push_back(char(v)); }
void put16(std::string& out, uint16_t v) {
    for (int i = 0; i < 2; ++i) out.push_back(char(v >> (8 * i)));
}
void put32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(char(v >> (8 * i)));
}
void put32be(std::string& out, uint32_t v) {
    for (int i = 3; i >= 0; --i) out.push_back(char(v >> (8 * i)));
}

constexpr uint8_t wholeFlag = 1, goneFlag = 2;

std::string pictureHeader(uint8_t flags, int viewId, const Image& image, long tick, size_t areas) {
    std::string m;
    put8(m, 'P');
    put8(m, flags);
    put16(m, uint16_t(viewId));
    put32(m, uint32_t(image.originX));
    put32(m, uint32_t(image.originY));
    put32(m, uint32_t(image.width));
    put32(m, uint32_t(image.height));
    put32(m, uint32_t(tick));
    put16(m, uint16_t(areas));
    return m;
}

// A picture message: the header, the areas (each inside the picture) and their pixels.
std::string pictureMessage(uint8_t flags, int viewId, const Image& image, long tick, const std::vector<Rect>& areas) {
    std::string m = pictureHeader(flags, viewId, image, tick, areas.size());
    for (const Rect& a : areas) {
        put32(m, uint32_t(a.x));
        put32(m, uint32_t(a.y));
        put16(m, uint16_t(a.width));
        put16(m, uint16_t(a.height));
    }
    if (!areas.empty()) m += deflatedAreas(image, areas);
    return m;
}

// What a refresh redrew, narrowed to the pixels that differ from what the pages have. A
// turning needle's area is the box around its old and new places, mostly dial that did not
// change, and deflating that box was most of the server's work; the pixels that changed lie
// along the needle. So each area goes in bands of up to 32 rows, each cut to its differing
// rows and columns; `shown` takes every change as it is found, so where areas overlap the
// pixels go once. Taller bands mean fewer, larger areas for the page to inflate.
std::vector<Rect> changedAreas(const std::vector<Rect>& redrawn, const Image& now, Image& shown) {
    const bool sameGeometry = shown.width == now.width && shown.height == now.height &&
                              shown.originX == now.originX && shown.originY == now.originY &&
                              shown.rgba.size() == now.rgba.size();
    // A picture gone, new or whole is passed on as the refresh told it.
    if (now.rgba.empty() || !sameGeometry || (redrawn.size() == 1 && redrawn[0] == gaugeArea(now))) {
        shown = now;
        return redrawn;
    }
    constexpr int bandRows = 32;
    constexpr size_t maxAreas = 4096;  // far above any gauge's; a picture message counts them in 16 bits
    std::vector<Rect> changed;
    const size_t stride = size_t(now.width) * 4;
    for (const Rect& r : redrawn) {
        const Rect a = intersect(r, gaugeArea(now));
        if (a.empty()) continue;
        const size_t left = size_t(a.x - now.originX) * 4, rowBytes = size_t(a.width) * 4;
        for (int top = 0; top < a.height; top += bandRows) {
            int first = -1, last = -1, lo = a.width, hi = -1;
            for (int y = top; y < std::min(a.height, top + bandRows); ++y) {
                const size_t at = size_t(a.y - now.originY + y) * stride + left;
                const uint8_t* n = now.rgba.data() + at;
                const uint8_t* o = shown.rgba.data() + at;
                if (std::memcmp(n, o, rowBytes) == 0) continue;
                if (first < 0) first = y;
                last = y;
                int x = 0;
                while (x < lo && std::memcmp(n + size_t(x) * 4, o + size_t(x) * 4, 4) == 0) ++x;
                lo = std::min(lo, x);
                x = a.width - 1;
                while (x > hi && std::memcmp(n + size_t(x) * 4, o + size_t(x) * 4, 4) == 0) --x;
                hi = std::max(hi, x);
            }
            if (first < 0) continue;
            const Rect band{a.x + lo, a.y + first, hi - lo + 1, last - first + 1};
            for (int y = first; y <= last; ++y) {
                const size_t at = size_t(a.y - now.originY + y) * stride + left + size_t(lo) * 4;
                std::memcpy(shown.rgba.data() + at, now.rgba.data() + at, size_t(band.width) * 4);
            }
            changed.push_back(band);
        }
    }
    if (changed.size() > maxAreas) {
        changed.clear();
        for (const Rect& r : redrawn)
            if (const Rect a = intersect(r, gaugeArea(now)); !a.empty()) changed.push_back(a);
    }
    return changed;
}

// What an element's state in the delta is made from, as bytes: its variables' value slots,
// a needle's shown value, a string's text. Comparing these instead of the JSON made from them
// keeps a still panel's update from building and comparing a JSON object per element.
void elementSignature(const InstalledElement& item, std::string& out) {
    out.clear();
    auto slot = [&out](const ModuleVar* v) {
        if (v) out.append(reinterpret_cast<const char*>(&v->value), sizeof v->value);
    };
    const Reading r = readingOf(item);
    slot(r.value);
    slot(r.y);
    if (r.shown) out.append(reinterpret_cast<const char*>(r.shown), sizeof *r.shown);
    out += r.text;
}

}  // namespace

std::string deflatedAreas(const Image& image, const std::vector<Rect>& areas) {
    size_t bytes = 0;
    for (const Rect& a : areas) bytes += size_t(a.width) * size_t(a.height) * 4;
    std::vector<uint8_t> rows(bytes);
    uint8_t* to = rows.data();
    for (const Rect& a : areas)
        for (int y = 0; y < a.height; ++y, to += size_t(a.width) * 4) {
            const size_t from = (size_t(a.y - image.originY + y) * size_t(image.width) + size_t(a.x - image.originX)) * 4;
            std::memcpy(to, image.rgba.data() + from, size_t(a.width) * 4);
        }
    std::string out(libdeflate_deflate_compress_bound(compressor(), rows.size()), '\0');
    out.resize(libdeflate_deflate_compress(compressor(), rows.data(), rows.size(), out.data(), out.size()));
    return out;
}

std::string fastPng(const Image& image) {
    if (image.width <= 0 || image.height <= 0) return {};
    // Each row starts with its filter type, 0 (none): the fastest to make.
    const size_t stride = size_t(image.width) * 4;
    std::vector<uint8_t> raw((stride + 1) * size_t(image.height));
    for (int y = 0; y < image.height; ++y) {
        raw[size_t(y) * (stride + 1)] = 0;
        std::memcpy(raw.data() + size_t(y) * (stride + 1) + 1, image.rgba.data() + size_t(y) * stride, stride);
    }
    std::string z(libdeflate_zlib_compress_bound(compressor(), raw.size()), '\0');
    z.resize(libdeflate_zlib_compress(compressor(), raw.data(), raw.size(), z.data(), z.size()));
    std::string png("\x89PNG\r\n\x1a\n", 8);
    auto chunk = [&png](const char* type, const std::string& data) {
        put32be(png, uint32_t(data.size()));
        const size_t start = png.size();
        png.append(type, 4);
        png += data;
        put32be(png, libdeflate_crc32(0, png.data() + start, png.size() - start));
    };
    std::string header;
    put32be(header, uint32_t(image.width));
    put32be(header, uint32_t(image.height));
    header += std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits a channel, RGBA, deflate, no interlace
    chunk("IHDR", header);
    chunk("IDAT", z);
    chunk("IEND", "");
    return png;
}

void LivePanel::send(uint64_t channel, std::vector<ChannelMessage> messages) {
    if (!messages.empty() && sendTo) sendTo(channel, std::move(messages));
}

LivePanel::View* LivePanel::viewFor(const std::string& module, int window, const RenderOptions& options) {
    for (auto& v : views_)
        if (v->module == module && v->window == window && v->options.showHidden == options.showHidden &&
            v->options.outlineMouse == options.outlineMouse)
            return v.get();
    // Every gauge and window with every option set, no more.
    const size_t windows = layout_ ? layout_->windows.size() : 0;
    if (views_.size() >= 4 * (entries_.size() + windows) + 4) return nullptr;
    auto v = std::make_unique<View>();
    v->id = ++lastView_;
    v->module = module;
    v->window = window;
    v->options = options;
    v->picture = GaugeView(options);
    views_.push_back(std::move(v));
    return views_.back().get();
}

const Image& LivePanel::imageOf(View& view) { return view.window >= 0 ? view.windowPicture : view.picture.image(); }

std::vector<Rect> LivePanel::refresh(View& v) {
    return changedAreas(redraw(v), imageOf(v), v.shown);
}

std::vector<Rect> LivePanel::redraw(View& v) {
    if (v.window >= 0) return refreshWindow(v);
    Entry* e = entry(v.module);
    if (!e) return {};
    if (v.generation != e->generation) v.picture = GaugeView(v.options);
    v.generation = e->generation;
    return renderer_.refresh(v.picture, *e->module);
}

std::string LivePanel::wholePicture(View& view) {
    const Image& image = imageOf(view);
    if (image.rgba.empty()) return pictureHeader(goneFlag, view.id, image, ticks_, 0);
    return pictureMessage(wholeFlag, view.id, image, ticks_, {gaugeArea(image)});
}

// What changed since the pages were last told, and the record of what they know now.
json LivePanel::stateDelta() {
    json delta = json::object();
    json values = json::object();
    std::set<uint32_t> tokens;
    json modules = json::array();
    for (const Entry& e : entries_) {
        const Gauge& g = e.module->gauge;
        for (const InstalledElement& item : g.elements)
            forEachVariable(item.header, [&](const ModuleVar& v) {
                if (v.token) tokens.insert(v.token);
            });
        tokens.insert(e.module->ownTokens.begin(), e.module->ownTokens.end());
        json meta{{"generation", e.generation}, {"error", e.error}, {"installed", g.root != nullptr}};
        json changedElements = json::array();
        std::vector<std::string>& known = told_.elements[e.name];
        known.resize(g.elements.size(), std::string(1, '\0'));  // one byte: no element's signature, so told once
        std::string signature;
        for (size_t i = 0; i < g.elements.size(); ++i) {
            if (g.elements[i].header->kind == StaticImage) continue;
            elementSignature(g.elements[i], signature);
            if (signature == known[i]) continue;
            known[i] = signature;
            changedElements.push_back(elementState(g.elements[i]));
        }
        json& toldMeta = told_.modules[e.name];
        if (toldMeta != meta || !changedElements.empty()) {
            json module = meta;
            module["name"] = e.name;
            module["elements"] = changedElements;
            module["updates"] = g.updates;
            modules.push_back(module);
            toldMeta = meta;
        }
    }
    for (uint32_t token : tokens) {
        const double v = panel_.variables.get(token);
        auto known = told_.values.find(token);
        if (known == told_.values.end() || std::memcmp(&known->second, &v, sizeof v) != 0) {
            values[std::to_string(token)] = valueJson(token, v);
            told_.values[token] = v;
        }
    }
    if (!values.empty()) delta["values"] = values;
    if (!modules.empty()) delta["modules"] = modules;
    const size_t end = eventsDropped_ + panel_.events.size();
    if (told_.nextEvent < end) {
        json events = json::array();
        for (size_t i = std::max(told_.nextEvent, end > 500 ? end - 500 : size_t(0)); i < end; ++i)
            events.push_back(eventJson(panel_.events[i - eventsDropped_], i));
        delta["events"] = events;
        told_.nextEvent = end;
    }
    const json magneto = magnetoJson();
    if (magneto != told_.magneto) delta["magneto"] = told_.magneto = magneto;
    json sweeps = json::array();
    for (const Sweep& s : panel_.sweeps())
        sweeps.push_back({{"token", s.token}, {"from", s.from}, {"to", s.to}, {"seconds", s.period / rate_}});
    if (sweeps != told_.sweeps) delta["sweeps"] = told_.sweeps = sweeps;
    bool paused;
    {
        std::lock_guard<std::mutex> guard(scheduleLock_);
        paused = paused_;
    }
    if (paused != told_.paused) delta["paused"] = told_.paused = paused;
    // A still panel sends nothing; a single step is told even so.
    const bool stepped = std::exchange(stepToReport_, false);
    if (delta.empty() && !stepped) return nullptr;
    delta["type"] = "state";
    delta["ticks"] = ticks_;
    delta["updates"] = panel_.updateCount();
    return delta;
}

// The panel's description changes with a reload, a gauge killed or installed, a failed
// reload, and as modules read variables of their own.
std::string LivePanel::panelSignature() {
    std::string described;
    for (const Entry& e : entries_)
        described += e.name + "/" + std::to_string(e.generation) + "/" + std::to_string(e.module->ownTokens.size()) +
                     "/" + (e.module->gauge.root ? "1" : "0") + "/" + e.error + ";";
    return described;
}

void LivePanel::publish() {
    if (channels_.empty()) {
        told_ = Told{};
        told_.nextEvent = eventsDropped_ + panel_.events.size();
        return;
    }
    std::vector<ChannelMessage> common;
    const std::string described = panelSignature();
    if (described != told_.panelDescription) {
        if (!told_.panelDescription.empty())
            common.push_back({false, json{{"type", "panel"}, {"panel", describePanel()}}.dump(
                                         -1, ' ', false, json::error_handler_t::replace)});
        told_.panelDescription = described;
    }
    if (const json delta = stateDelta(); !delta.is_null())
        common.push_back({false, delta.dump(-1, ' ', false, json::error_handler_t::replace)});

    // Each followed view brought up to date once; its changed areas encoded once.
    std::map<int, std::string> changes, wholes;
    for (auto& v : views_) {
        const std::vector<Rect> areas = refresh(*v);
        if (areas.empty()) continue;
        ++v->version;
        const Image& image = imageOf(*v);
        if (image.rgba.empty()) {
            changes[v->id] = pictureHeader(goneFlag, v->id, image, ticks_, 0);
        } else if (areas.size() == 1 && areas[0] == gaugeArea(image)) {
            changes[v->id] = wholes[v->id] = wholePicture(*v);
        } else {
            std::vector<Rect> inside;
            for (const Rect& a : areas)
                if (const Rect r = intersect(a, gaugeArea(image)); !r.empty()) inside.push_back(r);
            changes[v->id] = pictureMessage(0, v->id, image, ticks_, inside);
        }
    }
    for (auto& [id, c] : channels_) {
        std::vector<ChannelMessage> messages = common;
        const bool behind = backlogOf && backlogOf(id) > Limits::channelBacklogBytes;
        for (auto& v : views_) {
            if (!c.views.count(v->id)) continue;
            if (behind) {
                c.needWhole.insert(v->id);
                continue;
            }
            if (c.needWhole.count(v->id)) {
                auto w = wholes.find(v->id);
                if (w == wholes.end()) w = wholes.emplace(v->id, wholePicture(*v)).first;
                messages.push_back({true, w->second});
                c.needWhole.erase(v->id);
            } else if (auto changed = changes.find(v->id); changed != changes.end()) {
                messages.push_back({true, changed->second});
            }
        }
        c.behind = behind;
        send(id, std::move(messages));
    }
}

}  // namespace host::live
