// The live panel's JSON helpers.
// Uses: core/.
#include "host/live/json.h"

#include <algorithm>
#include <cmath>

#include "host/core/code_page.h"
#include "host/core/elements.h"
#include "host/core/reading.h"
#include "host/core/numbers.h"
#include "host/core/variables.h"

namespace host::live {

// The message goes in as the JSON value {"error": message}; asText writes it out as text only for
// an HTTP answer, while a channel reply carries the value as it is.
Response errorResponse(int status, const std::string& message) {
    Response r;
    r.status = status;
    r.json = {{"error", message}};
    return r;
}

// Only the JSON is set; the status and content type stay as HttpReply gives them.
Response jsonResponse(const json& j) {
    Response r;
    r.json = j;
    return r;
}

// A body already written is kept, and a null JSON value writes no body.
void asText(Response& r) {
    // An error may quote what the request sent, and gauge texts are converted to UTF-8 before
    // they get here; replace keeps a stray byte from failing the whole answer.
    if (r.contentType == "application/json" && r.body.empty() && !r.json.is_null())
        r.body = r.json.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string toUtf8(std::string_view text) { return codePageToUtf8(text); }

// An unsigned value is clamped to INT64_MAX before the range check, so 2^64-1 is refused by any
// lower `high` instead of wrapping to a negative number that could pass.
bool wholeNumber(const json& j, int64_t low, int64_t high, int64_t& out) {
    if (j.is_number_integer()) {
        int64_t v = j.is_number_unsigned() ? int64_t(std::min<uint64_t>(j.get<uint64_t>(), uint64_t(INT64_MAX)))
                                           : j.get<int64_t>();
        if (v < low || v > high) return false;
        out = v;
        return true;
    }
    if (j.is_number_float()) {
        double d = j.get<double>();
        // The negated test also refuses NaN, since both comparisons are false for it; 3.0 gives 3,
        // while 3.5 fails the floor test.
        if (!(d >= double(low) && d <= double(high)) || d != std::floor(d)) return false;
        out = int64_t(d);
        return true;
    }
    return false;
}

// JSON numbers must be finite; text goes through parseReal, which reads the scenario notation.
bool numberOf(const json& j, double& out) {
    if (j.is_number()) {
        out = j.get<double>();
        return std::isfinite(out);
    }
    if (j.is_string()) return parseReal(j.get<std::string>(), out);
    return false;
}

// How deep the text's arrays and objects nest, counted without parsing: the JSON library
// parses deep text without recursion, but copies and prints it recursively, so text nested
// beyond any message the page sends is refused before it becomes a value.
size_t nesting(std::string_view text) {
    // Brackets inside strings are not counted, and an escaped quote does not end the string. A
    // stray closer never takes depth below zero. For example, {"a":"[["} gives 1 and [[]] gives 2.
    size_t depth = 0, deepest = 0;
    bool inString = false, escaped = false;
    for (char c : text) {
        if (inString) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return deepest;
}

// The depth check runs before parsing, so deep text never becomes a value that would be copied or
// printed recursively; parsing with exceptions off gives a discarded value for bad text.
bool readJson(std::string_view text, json& out, std::string& error) {
    if (nesting(text) > maxJsonDepth) {
        error = "JSON nested deeper than " + std::to_string(maxJsonDepth) + " levels";
        return false;
    }
    out = json::parse(text, nullptr, false);
    if (out.is_discarded()) {
        error = "not valid JSON";
        return false;
    }
    return true;
}

// A reason recorded when the body could not be read takes precedence over the generic
// not-an-object message.
bool objectBody(const Call& call, std::string& error) {
    if (!call.unreadable.empty()) {
        error = call.unreadable;
        return false;
    }
    if (!call.body.is_object()) {
        error = "the request body must be a JSON object";
        return false;
    }
    return true;
}

// Text is read by the variable's own rules, and a number still passes acceptsValue, so both forms
// meet the same checks.
bool variableValueOf(const sim::Variable& variable, const json& j, double& out, std::string& why) {
    if (j.is_string()) return parseVariableValue(variable, j.get<std::string>(), out, why);
    if (!j.is_number()) {
        why = "the value of " + std::to_string(variable.token) + " is a number, or a text such as \"0x1200\"";
        return false;
    }
    out = j.get<double>();
    return acceptsValue(variable, out, why);
}

// An unknown token falls back to the double form, and NaN and the infinities become text through
// formatDouble.
json valueJson(uint32_t token, double delivered) {
    const sim::Variable* v = sim::findVariable(token);
    if (v && v->form == sim::Form::integer) return int64_t(deliveredInteger(delivered));
    if (std::isfinite(delivered)) return delivered;
    return formatDouble(delivered);
}

// This is the same choice as valueJson, made from a module's own variable.
json variableJson(const ModuleVar& v) {
    const sim::Variable* info = sim::findVariable(v.token);
    if (info && info->form == sim::Form::integer) return integerValue(v);
    if (std::isfinite(v.value)) return v.value;
    return formatDouble(v.value);
}

json rectJson(const Rect& r) { return {{"x", r.x}, {"y", r.y}, {"width", r.width}, {"height", r.height}}; }

// The name is looked up only for key events; any other kind gets an empty text, so the field is
// always a string.
json eventJson(const Event& e, size_t seq) {
    const char* name = e.kind == Event::KeyEvent ? sim::keyEventName(e.number) : nullptr;
    return {{"seq", seq},       {"kind", eventKindName(e.kind)}, {"number", e.number},
            {"hex", hexText(e.number)}, {"name", name ? name : ""}, {"parameter", e.parameter},
            {"module", e.module}, {"source", e.source}, {"update", e.updateCount}};
}

// The reading's kind decides which fields are added; Reading::none leaves only the element number.
json elementState(const InstalledElement& item) {
    json j{{"number", item.number}};
    const Reading r = readingOf(item);
    switch (r.kind) {
        case Reading::needle:
            j["value"] = variableJson(*r.value);
            j["angle"] = r.angle();
            break;
        case Reading::icon: j["state"] = variableJson(*r.value); break;
        case Reading::movingImage:
            j["x"] = variableJson(*r.value);
            j["y"] = variableJson(*r.y);
            break;
        case Reading::string:
            j["text"] = toUtf8(r.text);
            j["value"] = variableJson(*r.value);
            break;
        case Reading::none: break;
    }
    return j;
}

}  // namespace host::live
