// The live panel's push channel: each open page follows the views it asks for (a gauge with its
// options) and, after each panel update, is sent only what changed: one JSON message of the
// state that changed, and per view one binary message of the areas whose pixels changed,
// deflated. An idle panel sends nothing. A page that falls behind is sent no pictures until it
// has caught up, then the whole picture. The messages' format is in wire.h.
// Uses: panels/ and live/.
#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include "host/panels/windows.h"
#include "host/live/live_panel.h"
#include "host/live/json.h"
#include "host/live/wire.h"

namespace host::live {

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
