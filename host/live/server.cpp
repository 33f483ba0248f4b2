// The live panel's web server: HTTP and the pages' WebSocket channels on one thread of asio,
// through websocketpp. It answers only what the site admits, caps what it reads, closes
// requests that are slow to arrive, channels that stop answering pings and connections beyond
// its limit, and drops pictures queued for a page that falls behind. Built for the C++17
// standard its library is written for.
// Uses: live/ (transport.h only), websocketpp and asio.

// ASIO_STANDALONE comes from the build: asio without boost.
#define _WEBSOCKETPP_CPP11_STL_
// The standard threads, which it would not take on MinGW without being told.
#define _WEBSOCKETPP_CPP11_THREAD_

#include <atomic>
#include <map>
#include <mutex>

#include <websocketpp/config/asio_no_tls.hpp>
#include <websocketpp/server.hpp>

#include "host/live/transport.h"

namespace host::live {

namespace {

using Endpoint = websocketpp::server<websocketpp::config::asio>;
using Handle = websocketpp::connection_hdl;

std::string header(const Endpoint::connection_ptr& c, const char* name) { return c->get_request_header(name); }

HttpRequest requestOf(const Endpoint::connection_ptr& c) {
    HttpRequest r;
    r.method = c->get_request().get_method();
    const std::string resource = c->get_resource();
    const size_t q = resource.find('?');
    r.path = resource.substr(0, q);
    if (q != std::string::npos) r.query = resource.substr(q + 1);
    r.host = header(c, "Host");
    r.origin = header(c, "Origin");
    r.contentType = header(c, "Content-Type");
    r.ifNoneMatch = header(c, "If-None-Match");
    r.cookie = header(c, "Cookie");
    r.body = c->get_request_body();
    return r;
}

class WebServer : public Server {
public:
    WebServer(const ServerSettings& settings, Site& site) : settings_(settings), site_(site) {}

    bool start(std::string& error) {
        websocketpp::lib::error_code ec;
        endpoint_.clear_access_channels(websocketpp::log::alevel::all);
        endpoint_.clear_error_channels(websocketpp::log::elevel::all);
        endpoint_.init_asio(ec);
        if (ec) return fail(error, ec);
        // SO_REUSEADDR lets the port be taken again while an earlier run's connections linger;
        // it never lets two servers listen on it at once (that would be SO_REUSEPORT).
        endpoint_.set_reuse_addr(true);
        endpoint_.set_max_http_body_size(settings_.maxBodyBytes);
        endpoint_.set_max_message_size(settings_.maxMessageBytes);
        endpoint_.set_open_handshake_timeout(settings_.requestTimeoutMs);
        endpoint_.set_close_handshake_timeout(1000);
        endpoint_.set_pong_timeout(settings_.pingIntervalMs / 2);
        endpoint_.set_tcp_post_init_handler([this](Handle h) { accepted(h); });
        endpoint_.set_http_handler([this](Handle h) { http(h); });
        endpoint_.set_validate_handler([this](Handle h) { return validate(h); });
        endpoint_.set_open_handler([this](Handle h) { opened(h); });
        endpoint_.set_close_handler([this](Handle h) { closed(h); });
        endpoint_.set_fail_handler([this](Handle h) { closed(h); });
        endpoint_.set_message_handler([this](Handle h, Endpoint::message_ptr m) { message(h, m); });
        endpoint_.set_pong_timeout_handler([this](Handle h, std::string) { endpoint_.close(h, 1001, "no answer", ec_); });

        asio::ip::address address = asio::ip::make_address(settings_.bind, ec);
        if (ec) {
            error = "not an address to serve on: " + settings_.bind;
            return false;
        }
        endpoint_.listen(asio::ip::tcp::endpoint(address, uint16_t(settings_.port)), ec);
        if (ec) return fail(error, ec);
        endpoint_.start_accept(ec);
        if (ec) return fail(error, ec);
        asio::error_code portError;
        port_ = endpoint_.get_local_endpoint(portError).port();
        schedulePings();
        watchBacklogs();
        return true;
    }

    int port() const override { return port_; }
    void run() override { endpoint_.run(); }

    void stop() override {
        stopping_ = true;
        endpoint_.get_io_service().stop();
    }

    void send(uint64_t channel, std::vector<ChannelMessage> messages) override {
        if (stopping_) return;
        asio::post(endpoint_.get_io_service(), [this, channel, messages = std::move(messages)] {
            auto found = channels_.find(channel);
            if (found == channels_.end()) return;
            websocketpp::lib::error_code ec;
            Endpoint::connection_ptr c = endpoint_.get_con_from_hdl(found->second, ec);
            if (ec || !c) return;
            for (const ChannelMessage& m : messages) {
                c->send(m.payload, m.binary ? websocketpp::frame::opcode::binary : websocketpp::frame::opcode::text);
            }
            std::lock_guard<std::mutex> guard(backlogLock_);
            backlogs_[channel] = c->get_buffered_amount();
        });
    }

    void close(uint64_t channel, int code, const std::string& reason) override {
        if (stopping_) return;
        asio::post(endpoint_.get_io_service(), [this, channel, code, reason] {
            auto found = channels_.find(channel);
            if (found == channels_.end()) return;
            websocketpp::lib::error_code ignored;
            endpoint_.close(found->second, websocketpp::close::status::value(code), reason, ignored);
        });
    }

    size_t backlog(uint64_t channel) const override {
        std::lock_guard<std::mutex> guard(backlogLock_);
        auto found = backlogs_.find(channel);
        return found == backlogs_.end() ? 0 : found->second;
    }

private:
    bool fail(std::string& error, const websocketpp::lib::error_code& ec) {
        error = "cannot listen on " + settings_.bind + ":" + std::to_string(settings_.port) + ": " + ec.message();
        return false;
    }

    // Every connection, HTTP or channel, counts from its acceptance until it ends; one past
    // the limit is closed at once. (Called once the connection is open: a socket option set
    // earlier, on the socket before it is accepted, is lost.)
    void accepted(Handle h) {
        websocketpp::lib::error_code ec;
        Endpoint::connection_ptr c = endpoint_.get_con_from_hdl(h, ec);
        if (ec || !c) return;
        asio::error_code ignored;
        // Each message goes out at once: without this a picture sent right after an answer
        // waits for the page's acknowledgement of the answer, some 40 ms.
        c->get_socket().set_option(asio::ip::tcp::no_delay(true), ignored);
        for (auto it = live_.begin(); it != live_.end();) it = it->expired() ? live_.erase(it) : std::next(it);
        live_.push_back(h);
        if (live_.size() > settings_.maxConnections) c->get_socket().close(ignored);
    }

    void http(Handle h) {
        websocketpp::lib::error_code ec;
        Endpoint::connection_ptr c = endpoint_.get_con_from_hdl(h, ec);
        if (ec || !c) return;
        HttpReply reply;
        try {
            reply = site_.http(requestOf(c));
        } catch (const std::exception& e) {
            reply = {500, "application/json", "{\"error\": \"the request could not be handled\"}", {}};
        }
        c->set_status(websocketpp::http::status_code::value(reply.status));
        // Each connection carries one request and is closed after its answer; saying so keeps
        // a client from sending its next request down a connection that is closing.
        c->append_header("Connection", "close");
        for (const auto& [name, value] : reply.headers) c->append_header(name, value);
        if (reply.status != 304) {
            c->append_header("Content-Type", reply.contentType);
            c->set_body(reply.body);
        }
    }

    bool validate(Handle h) {
        websocketpp::lib::error_code ec;
        Endpoint::connection_ptr c = endpoint_.get_con_from_hdl(h, ec);
        if (ec || !c) return false;
        std::string refusal;
        const HttpRequest handshake = requestOf(c);
        if (handshake.path != "/api/live") {
            c->set_status(websocketpp::http::status_code::not_found);
            c->append_header("Connection", "close");
            c->set_body("{\"error\": \"the page's channel is /api/live\"}");
            return false;
        }
        if (!site_.admitChannel(handshake, refusal)) {
            c->set_status(websocketpp::http::status_code::forbidden);
            c->append_header("Connection", "close");
            c->append_header("Content-Type", "application/json");
            c->set_body(refusal);
            return false;
        }
        return true;
    }

    void opened(Handle h) {
        const uint64_t id = ++lastChannel_;
        channels_[id] = h;
        ids_[h] = id;
        try {
            site_.channelOpened(id);
        } catch (const std::exception&) {
            endpoint_.close(h, websocketpp::close::status::internal_endpoint_error, "the page could not be greeted", ec_);
        }
    }

    void closed(Handle h) {
        auto found = ids_.find(h);
        if (found == ids_.end()) return;
        const uint64_t id = found->second;
        ids_.erase(found);
        channels_.erase(id);
        {
            std::lock_guard<std::mutex> guard(backlogLock_);
            backlogs_.erase(id);
        }
        try {
            site_.channelClosed(id);
        } catch (const std::exception&) {
            // The page is gone either way.
        }
    }

    void message(Handle h, const Endpoint::message_ptr& m) {
        auto found = ids_.find(h);
        if (found == ids_.end()) return;
        if (m->get_opcode() != websocketpp::frame::opcode::text) {
            endpoint_.close(h, websocketpp::close::status::unsupported_data, "the page sends text", ec_);
            return;
        }
        try {
            site_.channelText(found->second, m->get_payload());
        } catch (const std::exception&) {
            endpoint_.close(h, websocketpp::close::status::internal_endpoint_error, "the message could not be handled", ec_);
        }
    }

    // What waits to go out to each channel, read again every tenth of a second: a page that
    // fell behind is sent no pictures until it has caught up.
    void watchBacklogs() {
        endpoint_.set_timer(100, [this](const websocketpp::lib::error_code& ec) {
            if (ec || stopping_) return;
            {
                std::lock_guard<std::mutex> guard(backlogLock_);
                for (auto& [id, bytes] : backlogs_) {
                    if (bytes == 0) continue;
                    auto found = channels_.find(id);
                    websocketpp::lib::error_code gone;
                    Endpoint::connection_ptr c =
                        found == channels_.end() ? nullptr : endpoint_.get_con_from_hdl(found->second, gone);
                    bytes = c && !gone ? c->get_buffered_amount() : 0;
                }
            }
            watchBacklogs();
        });
    }

    // A ping to every channel now and then; one that does not answer is closed.
    void schedulePings() {
        endpoint_.set_timer(settings_.pingIntervalMs, [this](const websocketpp::lib::error_code& ec) {
            if (ec || stopping_) return;
            for (const auto& [id, h] : channels_) endpoint_.ping(h, "", ec_);
            schedulePings();
        });
    }

    ServerSettings settings_;
    Site& site_;
    Endpoint endpoint_;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    websocketpp::lib::error_code ec_;
    std::vector<Handle> live_;
    uint64_t lastChannel_ = 0;
    std::map<uint64_t, Handle> channels_;
    std::map<Handle, uint64_t, std::owner_less<Handle>> ids_;
    mutable std::mutex backlogLock_;
    std::map<uint64_t, size_t> backlogs_;
};

}  // namespace

std::unique_ptr<Server> Server::listen(const ServerSettings& settings, Site& site, std::string& error) {
    auto server = std::make_unique<WebServer>(settings, site);
    if (!server->start(error)) return nullptr;
    return server;
}

}  // namespace host::live
