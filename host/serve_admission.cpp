// Which requests the live panel admits: its own address, its own page's origin, and JSON for
// everything that changes the panel. Native build only; uses the standard library.
//
// A web page from anywhere, open in the same browser, can send requests to 127.0.0.1; two
// things keep it out. Its requests carry its own Origin, which is not the panel's page; and a
// page that makes the browser resolve its own name to 127.0.0.1 (DNS rebinding) still sends
// its own name as Host. So the Host must name this server by a loopback or literal address
// (or localhost) with the served port, a browser's Origin must be this server's, and a
// request that changes something must say its body is JSON, which a page elsewhere cannot
// send without the browser asking this server first (and it never agrees).
#include <cctype>

#include "serve.h"

namespace host::serve {

namespace {

std::string lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool ipv4Literal(const std::string& name) {
    int dots = 0, digits = 0;
    for (char c : name) {
        if (c == '.') {
            if (digits == 0) return false;
            ++dots;
            digits = 0;
        } else if (c >= '0' && c <= '9' && digits < 3) {
            ++digits;
        } else {
            return false;
        }
    }
    return dots == 3 && digits > 0;
}

bool ipv6Literal(const std::string& name) {
    if (name.size() < 4 || name.front() != '[' || name.back() != ']') return false;
    for (size_t i = 1; i + 1 < name.size(); ++i) {
        const char c = name[i];
        if (!(std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.')) return false;
    }
    return true;
}

}  // namespace

Admission::Admission(const std::string& bind, int port) {
    const std::string p = ":" + std::to_string(port);
    hosts_ = {"127.0.0.1" + p, "localhost" + p, "[::1]" + p};
    const std::string b = bind.find(':') != std::string::npos ? "[" + bind + "]" : bind;
    hosts_.push_back(lower(b) + p);
    hosts_.push_back(p);  // a host of any literal address with this port: see hostAllowed
}

// A name the browser was given as an address cannot be a rebound name: a literal address or
// localhost, with the served port.
bool Admission::hostAllowed(const std::string& given) const {
    const std::string host = lower(given);
    for (size_t i = 0; i + 1 < hosts_.size(); ++i)
        if (host == hosts_[i]) return true;
    const std::string& port = hosts_.back();
    if (host.size() <= port.size() || host.compare(host.size() - port.size(), port.size(), port) != 0) return false;
    const std::string name = host.substr(0, host.size() - port.size());
    return ipv4Literal(name) || ipv6Literal(name);
}

bool Admission::originAllowed(const std::string& origin) const {
    const std::string o = lower(origin);
    return o.rfind("http://", 0) == 0 && hostAllowed(o.substr(7));
}

int Admission::check(const HttpRequest& r, std::string& why) const {
    if (!hostAllowed(r.host)) {
        why = "this server answers only requests for its own address (Host: 127.0.0.1, localhost or [::1] with "
              "its port), not for '" + r.host + "'";
        return 403;
    }
    if (!r.origin.empty() && !originAllowed(r.origin)) {
        why = "requests from pages of '" + r.origin + "' are not accepted; open the live panel's own page";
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

}  // namespace host::serve
