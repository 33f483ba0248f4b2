// What crosses between the live panel and the web server in front of it: HTTP requests and
// answers, and the page's channel (one WebSocket per open page) on which the panel pushes what
// changed and the page sends its actions. Plain types only, so the server can be built apart
// from the rest of the host (its WebSocket library is written for an older language standard).
// Uses: the standard library only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace host::live {

struct HttpRequest {
    std::string method;  // "GET", "POST", ...
    std::string path;    // "/api/state"
    std::string query;   // the raw text after '?', if any
    std::string host, origin, contentType, ifNoneMatch, cookie;
    std::string body;
};

struct HttpReply {
    int status = 200;
    std::string contentType = "application/json";
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
};

struct ChannelMessage {
    bool binary = false;
    std::string payload;
};

// What the server serves. Every call comes on the server's one thread; an exception out of
// one ends that request (500) or channel (1011), never the server.
class Site {
public:
    virtual ~Site() = default;
    virtual HttpReply http(const HttpRequest& request) = 0;
    // Whether a page may open its channel with this handshake; the reason when not (the
    // server then answers 403).
    virtual bool admitChannel(const HttpRequest& handshake, std::string& refusal) = 0;
    virtual void channelOpened(uint64_t channel) = 0;
    virtual void channelText(uint64_t channel, const std::string& text) = 0;
    virtual void channelClosed(uint64_t channel) = 0;
};

struct ServerSettings {
    std::string bind = "127.0.0.1";
    int port = 8080;                   // 0: any free port
    size_t maxBodyBytes = 1 << 20;     // a longer request body is answered 413
    size_t maxMessageBytes = 1 << 20;  // a longer channel message closes the channel
    size_t maxConnections = 64;        // connections beyond are refused at once
    long requestTimeoutMs = 5000;      // to send a request's header and body
    long pingIntervalMs = 20000;       // a channel that does not answer a ping in time is closed
};

class Server {
public:
    // Listens on the address and port; a port in use is an error (nothing shares it). Null
    // with `error` when it cannot listen.
    static std::unique_ptr<Server> listen(const ServerSettings& settings, Site& site, std::string& error);
    virtual ~Server() = default;
    virtual int port() const = 0;
    // Serves on the calling thread until stop().
    virtual void run() = 0;
    // From any thread: ends run() soon after.
    virtual void stop() = 0;
    // From any thread: queues the messages for the channel, in order. Dropped when the channel
    // is gone.
    virtual void send(uint64_t channel, std::vector<ChannelMessage> messages) = 0;
    // From any thread: closes the channel with a WebSocket close code and reason, after the
    // messages queued for it before.
    virtual void close(uint64_t channel, int code, const std::string& reason) = 0;
    // From any thread: bytes queued for the channel and not yet taken by the network.
    virtual size_t backlog(uint64_t channel) const = 0;
};

}  // namespace host::live
