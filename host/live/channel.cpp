// The pages' channels: a page opens one, is told everything once (the hello), then sends two
// kinds of message, each read into typed values by one reader at this edge: `subscribe` (the
// views it follows) and `request` (an action, answered by the routes HTTP takes). A message
// that cannot be read (not JSON, nested too deep, a field of the wrong type, an unknown kind)
// closes only its own channel, with the WebSocket code that says why; nothing a page sends can
// throw past this file.
// Uses: live/.
#include <exception>
#include <utility>

#include "host/live/live_panel.h"
#include "host/live/json.h"

namespace host::live {

namespace {

// WebSocket close codes: a message whose data is not what its kind takes, and a page the
// server will not serve now.
constexpr int invalidData = 1007, tryAgainLater = 1013, internalError = 1011;

constexpr size_t maxViews = 64;  // in one subscribe: far above the gauges and windows a panel has

struct Refusal {
    int code = invalidData;
    std::string why;
};

bool optionalBool(const json& object, const char* name, bool& out) {
    auto found = object.find(name);
    if (found == object.end()) return true;
    if (!found->is_boolean()) return false;
    out = found->get<bool>();
    return true;
}

// {"type": "subscribe", "views": [{"module": NAME | "window": N, "hidden": BOOL, "mouse": BOOL}]}
bool readSubscribe(const json& m, LivePanel::Subscribe& out, Refusal& refusal) {
    auto views = m.find("views");
    if (views == m.end() || !views->is_array() || views->size() > maxViews) {
        refusal.why = "subscribe: views is a list of at most " + std::to_string(maxViews) + " views";
        return false;
    }
    for (const json& v : *views) {
        LivePanel::WantedView w;
        int64_t window = 0;
        const bool named = v.is_object() && v.contains("module") && v["module"].is_string();
        const bool numbered = v.is_object() && v.contains("window") &&
                              wholeNumber(v["window"], 0, panelLimits::maxWindowId, window);
        if (named == numbered) {
            refusal.why = "subscribe: each view names a module (a text) or a window (a number), one of them";
            return false;
        }
        if (named) w.module = v["module"].get<std::string>();
        else w.window = int(window);
        if (!optionalBool(v, "hidden", w.hidden) || !optionalBool(v, "mouse", w.mouse)) {
            refusal.why = "subscribe: hidden and mouse are true or false";
            return false;
        }
        out.views.push_back(std::move(w));
    }
    return true;
}

// {"type": "request", "id": N | TEXT, "method": "GET" | "POST", "path": "/api/…", "body": ANY}
bool readRequest(const json& m, LivePanel::ChannelRequest& out, Refusal& refusal) {
    if (auto id = m.find("id"); id != m.end()) {
        if (!id->is_number() && !id->is_string() && !id->is_null()) {
            refusal.why = "request: id is a number or a text";
            return false;
        }
        out.id = *id;
    }
    if (auto method = m.find("method"); method != m.end()) {
        if (!method->is_string()) {
            refusal.why = "request: method is a text";
            return false;
        }
        out.call.method = method->get<std::string>();
    } else {
        out.call.method = "GET";
    }
    auto path = m.find("path");
    if (path == m.end() || !path->is_string()) {
        refusal.why = "request: path is a text";
        return false;
    }
    out.call.path = path->get<std::string>();
    if (auto body = m.find("body"); body != m.end()) out.call.body = *body;
    return true;
}

bool readMessage(const std::string& text, LivePanel::ChannelMessageIn& out, Refusal& refusal) {
    json m;
    if (!readJson(text, m, refusal.why)) {
        // "not valid JSON", "JSON nested deeper than 32 levels"
        refusal.why = refusal.why.starts_with("JSON ") ? "a message " + refusal.why.substr(5)
                                                       : "a message that is " + refusal.why;
        return false;
    }
    auto type = m.is_object() ? m.find("type") : m.end();
    if (!m.is_object() || type == m.end() || !type->is_string()) {
        refusal.why = "a message is a JSON object with a type";
        return false;
    }
    const std::string& kind = type->get_ref<const std::string&>();
    if (kind == "subscribe") {
        out.kind = LivePanel::ChannelMessageIn::subscribe;
        return readSubscribe(m, out.subscription, refusal);
    }
    if (kind == "request") {
        out.kind = LivePanel::ChannelMessageIn::request;
        return readRequest(m, out.action, refusal);
    }
    refusal.why = "a page sends subscribe and request messages";
    return false;
}

// A close reason is at most 123 bytes.
std::string closeReason(const std::string& why) { return why.size() <= 123 ? why : why.substr(0, 120) + "..."; }

}  // namespace

void LivePanel::closeChannel(uint64_t channel, int code, const std::string& why) {
    send(channel, {{false, json{{"type", "error"}, {"error", why}}.dump(-1, ' ', false, json::error_handler_t::replace)}});
    if (closeTo) closeTo(channel, code, closeReason(why));
}

void LivePanel::channelOpened(uint64_t channel) {
    Lock lock(lock_);
    if (channels_.size() >= Limits::maxChannels) {
        // Told why, then closed: a page over the limit holds no connection and no action of
        // its runs.
        closeChannel(channel, tryAgainLater,
                     "already " + std::to_string(Limits::maxChannels) + " pages follow this panel; close one");
        return;
    }
    if (channels_.empty()) {
        // The first page: what it is told now is what the next delta starts from.
        told_ = Told{};
        told_.nextEvent = eventsDropped_ + panel_.events.size();
        (void)stateDelta();
        told_.panelDescription = panelSignature();
    }
    channels_[channel] = {};
    // Everything as it stands, the events up to those the next delta will carry.
    json state = stateJson(0);
    json events = json::array();
    for (const json& e : state["events"])
        if (e["seq"].get<size_t>() < told_.nextEvent) events.push_back(e);
    state["events"] = events;
    json hello{{"type", "hello"}, {"panel", describePanel()}, {"state", state}};
    send(channel, {{false, hello.dump(-1, ' ', false, json::error_handler_t::replace)}});
}

void LivePanel::channelClosed(uint64_t channel) {
    Lock lock(lock_);
    channels_.erase(channel);
    letGoOfViews();
}

// Views no page follows any more are let go.
void LivePanel::letGoOfViews() {
    std::erase_if(views_, [this](const std::unique_ptr<View>& v) {
        for (const auto& [id, c] : channels_)
            if (c.views.count(v->id)) return false;
        return true;
    });
}

void LivePanel::subscribe(uint64_t channel, const Subscribe& wanted) {
    auto found = channels_.find(channel);
    if (found == channels_.end()) return;
    Channel& c = found->second;
    json answer = json::array();
    const std::set<int> followed = std::move(c.views);
    c.views.clear();
    for (const WantedView& w : wanted.views) {
        if (w.window < 0 ? !entry(w.module) : (!layout_ || !layout_->window(w.window))) continue;
        RenderOptions options;
        options.showHidden = w.window < 0 && w.hidden;  // a window shows no hidden area
        options.outlineMouse = w.mouse;
        View* v = viewFor(w.module, w.window, options);
        if (!v) continue;
        c.views.insert(v->id);
        if (!followed.count(v->id)) c.needWhole.insert(v->id);  // a view followed already goes on as it is
        json described{{"id", v->id}, {"hidden", options.showHidden}, {"mouse", options.outlineMouse}};
        if (w.window >= 0)
            described["window"] = w.window;
        else
            described["module"] = w.module;
        answer.push_back(described);
    }
    letGoOfViews();
    std::vector<ChannelMessage> messages{{false, json{{"type", "views"}, {"views", answer}}.dump()}};
    // A page this far behind is sent its whole pictures once it has caught up, by the
    // periodic push: a page that keeps subscribing and never reads can queue no more.
    const bool behind = backlogOf && backlogOf(channel) > Limits::channelBacklogBytes;
    if (!behind)
        for (auto& v : views_)
            if (c.views.count(v->id) && c.needWhole.count(v->id)) {
                // A view another page follows is sent as that page has it, and what changed
                // since goes to both with the next update: refreshing it here would keep those
                // changes from the other page.
                bool shared = false;
                for (const auto& [id, other] : channels_) shared = shared || (id != channel && other.views.count(v->id));
                if (!shared) refresh(*v);
                messages.push_back({true, wholePicture(*v)});
                c.needWhole.erase(v->id);
            }
    send(channel, std::move(messages));
}

void LivePanel::channelText(uint64_t channel, const std::string& text) {
    try {
        ChannelMessageIn m;
        Refusal refusal;
        if (!readMessage(text, m, refusal)) {
            Lock lock(lock_);
            closeChannel(channel, refusal.code, refusal.why);
            return;
        }
        if (m.kind == ChannelMessageIn::subscribe) {
            Lock lock(lock_);
            subscribe(channel, m.subscription);
            return;
        }
        {
            // Only a page that was let in acts: one over the limit is being closed.
            Lock lock(lock_);
            if (!channels_.count(channel)) return;
        }
        // The page's actions take the routes HTTP requests take; the channel was admitted from
        // the page's own origin, so no further check applies.
        const Call& call = m.action.call;
        Response answered =
            call.path.starts_with("/api/") ? answer(call) : errorResponse(404, "the channel carries API requests");
        json body = answered.contentType == "application/json" ? std::move(answered.json) : json(answered.body);
        json reply{{"type", "reply"}, {"id", m.action.id}, {"status", answered.status}, {"body", std::move(body)}};
        send(channel, {{false, reply.dump(-1, ' ', false, json::error_handler_t::replace)}});
    } catch (const std::exception& e) {
        // Nothing a page sends should get here; if it does, its channel ends, not the server.
        Lock lock(lock_);
        closeChannel(channel, internalError, std::string("the message could not be handled: ") + e.what());
    }
}

}  // namespace host::live
