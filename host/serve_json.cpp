// The live panel's JSON helpers.
#include "serve_json.h"

#include <algorithm>
#include <cmath>

#include "elements.h"
#include "numbers.h"

namespace host::serve {

// Builds a 4xx or 5xx answer whose body is {"error": message}; the content type stays the Response
// default, application/json.
Response errorResponse(int status, const std::string& message) {
    Response r;
    r.status = status;
    // An error may quote what the request sent, which need not be UTF-8.
    r.body = json{{"error", message}}.dump(-1, ' ', false, json::error_handler_t::replace);
    return r;
}

Response jsonResponse(const json& j) {
    Response r;
    // Texts from the gauges are converted to UTF-8 before they get here; replace keeps a
    // stray byte from failing the whole answer.
    r.body = j.dump(-1, ' ', false, json::error_handler_t::replace);
    return r;
}

// Maps each byte to the code point of the same number, so ASCII passes through and bytes from 0x80
// up become two bytes: 0xE9 gives 0xC3 0xA9. The output is therefore always valid UTF-8, whatever
// the input holds.
std::string toUtf8(std::string_view text) {
    std::string out;
    for (unsigned char c : text) {
        if (c < 0x80) {
            out += char(c);
        } else {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Accepts a JSON integer, or a float with no fractional part, inside [low, high]; 3.0 passes and
// 3.5 fails. On failure `out` is left unchanged.
bool wholeNumber(const json& j, int64_t low, int64_t high, int64_t& out) {
    if (j.is_number_integer()) {
        // An unsigned value above INT64_MAX is clamped to INT64_MAX, so it fails unless `high` is
        // INT64_MAX.
        int64_t v = j.is_number_unsigned() ? int64_t(std::min<uint64_t>(j.get<uint64_t>(), uint64_t(INT64_MAX)))
                                           : j.get<int64_t>();
        if (v < low || v > high) return false;
        out = v;
        return true;
    }
    if (j.is_number_float()) {
        double d = j.get<double>();
        // Written as a negated range test, so NaN, whose comparisons are all false, is rejected
        // too.
        if (!(d >= double(low) && d <= double(high)) || d != std::floor(d)) return false;
        out = int64_t(d);
        return true;
    }
    return false;
}

bool numberOf(const json& j, double& out) {
    // Numbers must be finite; strings go through parseReal, so "1.5" is accepted as well as 1.5.
    if (j.is_number()) {
        out = j.get<double>();
        return std::isfinite(out);
    }
    if (j.is_string()) return parseReal(j.get<std::string>(), out);
    return false;
}

bool parseObject(const std::string& body, json& out, std::string& error) {
    // With exceptions off, malformed input yields a discarded value instead of throwing.
    out = json::parse(body, nullptr, false);
    if (out.is_discarded()) {
        error = "the request body is not valid JSON";
        return false;
    }
    if (!out.is_object()) {
        error = "the request body must be a JSON object";
        return false;
    }
    return true;
}

json rectJson(const Rect& r) { return {{"x", r.x}, {"y", r.y}, {"width", r.width}, {"height", r.height}}; }

json eventJson(const Event& e, size_t seq) {
    return {{"seq", seq},       {"kind", eventKindName(e.kind)}, {"number", e.number},
            {"hex", hexText(e.number)}, {"parameter", e.parameter}, {"module", e.module},
            {"source", e.source}, {"update", e.updateCount}};
}

// Always carries the element number; the visitor adds fields only for needle, icon, moving image
// and string elements, and any other kind gets just the number.
json elementState(const InstalledElement& item) {
    json j{{"number", item.number}};
    visitElement(item.header, Overloaded{
                                  [&](NeedleElement* n) {
                                      j["value"] = n->variable.value;
                                      // The angle comes from item.needle.shown, the displayed
                                      // position, which may differ from the variable's value.
                                      j["angle"] = needles::screenAngle(*n, item.needle.shown);
                                  },
                                  [&](IconElement* i) { j["state"] = i->variable.value; },
                                  [&](MovingImageElement* m) {
                                      j["x"] = m->xVariable.value;
                                      j["y"] = m->yVariable.value;
                                  },
                                  [&](StringElement* s) {
                                      j["text"] = toUtf8(stringText(*s));
                                      j["value"] = s->variable1.value;
                                  },
                                  [](auto) {},
                              });
    return j;
}

}  // namespace host::serve
