// Which requests the live panel admits: its own address, its own page's origin, and JSON for
// everything that changes the panel; beyond this machine, also the session's token. Native
// build only.
//
// A web page from anywhere, open in the same browser, can send requests to 127.0.0.1; three
// things keep it out. Its requests carry its own Origin, which must be exactly the panel's page
// (http:// and one of the names the page is opened at, with the served port): another page
// served on the same port elsewhere is not this page. A page that makes the browser resolve its
// own name to 127.0.0.1 (DNS rebinding) still sends its own name as Host, so the Host must name
// this server by a loopback or literal address (or localhost) with the served port. And a
// request that changes something must say its body is JSON, which a page elsewhere cannot send
// without the browser asking this server first (and it never agrees). Served beyond loopback,
// every API request must also carry the token printed at start.
// Uses: live/.
#include <algorithm>
#include <cctype>
#include <string_view>

#include "host/live/live_panel.h"

namespace host::live {

namespace {

std::string lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Four decimal numbers from 0 to 255, without leading zeros (which some readers take as octal).
bool ipv4Literal(std::string_view name) {
    int parts = 0;
    size_t at = 0;
    while (true) {
        size_t end = at;
        while (end < name.size() && name[end] >= '0' && name[end] <= '9') ++end;
        const size_t digits = end - at;
        if (digits == 0 || digits > 3 || (digits > 1 && name[at] == '0')) return false;
        if (std::stoi(std::string(name.substr(at, digits))) > 255) return false;
        ++parts;
        if (end == name.size()) return parts == 4;
        if (name[end] != '.' || parts == 4) return false;
        at = end + 1;
    }
}

// Groups of one to four hex digits separated by ':', eight in all or fewer with one '::', the
// last two of which may be written as an IPv4 address.
bool ipv6Address(std::string_view a) {
    int groups = 0;
    bool gap = false;
    size_t at = 0;
    if (a.starts_with("::")) {
        gap = true;
        at = 2;
        if (a.size() == 2) return true;
    } else if (a.starts_with(":")) {
        return false;
    }
    while (at < a.size()) {
        size_t end = at;
        while (end < a.size() && std::isxdigit(static_cast<unsigned char>(a[end]))) ++end;
        if (end < a.size() && a[end] == '.') {
            if (!ipv4Literal(a.substr(at))) return false;
            groups += 2;
            break;
        }
        if (end == at || end - at > 4) return false;
        ++groups;
        if (end == a.size()) break;
        if (a[end] != ':') return false;
        if (end + 1 < a.size() && a[end + 1] == ':') {
            if (gap) return false;
            gap = true;
            at = end + 2;
            if (at == a.size()) break;
        } else {
            at = end + 1;
            if (at == a.size()) return false;
        }
    }
    return gap ? groups < 8 : groups == 8;
}

bool ipv6Literal(std::string_view name) {
    return name.size() >= 4 && name.front() == '[' && name.back() == ']' && ipv6Address(name.substr(1, name.size() - 2));
}

bool loopbackBind(const std::string& bind) {
    return bind == "localhost" || bind == "::1" || (bind.starts_with("127.") && ipv4Literal(bind));
}

// The value of one cookie in a Cookie header ("a=1; b=2").
std::string cookie(const std::string& header, const std::string& name) {
    size_t at = 0;
    while (at < header.size()) {
        while (at < header.size() && (header[at] == ' ' || header[at] == ';')) ++at;
        const size_t end = std::min(header.find(';', at), header.size());
        const std::string pair = header.substr(at, end - at);
        if (pair.starts_with(name + "=")) return pair.substr(name.size() + 1);
        at = end;
    }
    return {};
}

// The value of one parameter of a query ("token=abc&x=1"); tokens need no decoding.
std::string queryValue(const std::string& query, const std::string& name) {
    size_t at = 0;
    while (at <= query.size()) {
        const size_t end = std::min(query.find('&', at), query.size());
        const std::string pair = query.substr(at, end - at);
        if (pair.starts_with(name + "=")) return pair.substr(name.size() + 1);
        at = end + 1;
    }
    return {};
}

// Compared in a time that does not depend on where the texts first differ.
bool sameSecret(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

}  // namespace

Admission::Admission(const std::string& bind, int port, std::string token) : token_(std::move(token)) {
    port_ = ":" + std::to_string(port);
    hosts_ = {"127.0.0.1" + port_, "localhost" + port_, "[::1]" + port_};
    const std::string b = bind.find(':') != std::string::npos ? "[" + bind + "]" : bind;
    if (b != "0.0.0.0" && b != "[::]") hosts_.push_back(lower(b) + port_);
    beyondLoopback_ = !loopbackBind(lower(bind));
}

bool Admission::needsToken(const std::string& bind) { return !loopbackBind(lower(bind)); }

// A name the browser was given as an address cannot be a rebound name: a literal address or
// localhost, with the served port.
bool Admission::hostAllowed(const std::string& given) const {
    const std::string host = lower(given);
    for (const std::string& h : hosts_)
        if (host == h) return true;
    if (host.size() <= port_.size() || !host.ends_with(port_)) return false;
    const std::string name = host.substr(0, host.size() - port_.size());
    return ipv4Literal(name) || ipv6Literal(name);
}

// Exactly the page's own origin: one of the names it is opened at on this machine, or, served
// beyond loopback, the address the request itself was sent to (the page's own, as a browser
// keeps Host and Origin the same for a page's requests to its own server).
bool Admission::originAllowed(const std::string& origin, const std::string& host) const {
    const std::string o = lower(origin);
    if (!o.starts_with("http://")) return false;
    const std::string name = o.substr(7);
    for (const std::string& h : hosts_)
        if (name == h) return true;
    return beyondLoopback_ && name == lower(host);
}

bool Admission::tokenGiven(const HttpRequest& r) const {
    if (token_.empty()) return true;
    const std::string fromQuery = queryValue(r.query, "token");
    if (!fromQuery.empty() && sameSecret(fromQuery, token_)) return true;
    const std::string fromCookie = cookie(r.cookie, tokenCookie);
    return !fromCookie.empty() && sameSecret(fromCookie, token_);
}

int Admission::check(const HttpRequest& r, std::string& why) const {
    if (!hostAllowed(r.host)) {
        why = "this server answers only requests for its own address (Host: 127.0.0.1, localhost or [::1] with "
              "its port), not for '" + r.host + "'";
        return 403;
    }
    if (!r.origin.empty() && !originAllowed(r.origin, r.host)) {
        why = "requests from pages of '" + r.origin + "' are not accepted; open the live panel's own page";
        return 403;
    }
    // The page's own files carry nothing of the panel; everything under /api/ needs the token.
    if (r.path.starts_with("/api") && !tokenGiven(r)) {
        why = "this live panel is served beyond this machine: open the address with the token it printed "
              "when it started (…/?token=…)";
        return 403;
    }
    if (r.method != "GET" && r.method != "HEAD") {
        const std::string type = lower(r.contentType);
        if (type != "application/json" && type.rfind("application/json;", 0) != 0) {
            why = "a request that changes the panel sends a JSON body (Content-Type: application/json)";
            return 415;
        }
    }
    return 0;
}

bool Admission::admitsChannel(const HttpRequest& handshake, std::string& why) const {
    HttpRequest asGet = handshake;
    asGet.method = "GET";
    return check(asGet, why) == 0;
}

std::string Admission::tokenCookieFor(const HttpRequest& r) const {
    if (token_.empty() || !sameSecret(queryValue(r.query, "token"), token_)) return {};
    return std::string(tokenCookie) + "=" + token_ + "; Path=/; HttpOnly; SameSite=Strict";
}

}  // namespace host::live
