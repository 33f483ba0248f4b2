// JSON as the live panel speaks it: answers and errors, reading whole numbers and values from
// request bodies, and the JSON form of the host's rectangles, events and element states. Native
// build only.
// Uses: core/, render/, live/, frame/ and the JSON library.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "frame/simulator.h"
#include "host/render/image.h"
#include "host/core/panel.h"
#include "host/live/live_panel.h"

namespace host::live {

using nlohmann::json;

Response errorResponse(int status, const std::string& message);
Response jsonResponse(const json& j);
// The JSON answer as the text of its body, for HTTP.
void asText(Response& r);

// Gauge texts are single-byte Windows text, shown as UTF-8 (see core/code_page.h).
std::string toUtf8(std::string_view text);

// A JSON number that is a whole number from low to high.
bool wholeNumber(const json& j, int64_t low, int64_t high, int64_t& out);
// A finite number given as a JSON number or as text in the scenario notation ("0x1234").
bool numberOf(const json& j, double& out);
// The deepest nesting of arrays and objects any request or channel message may have.
constexpr size_t maxJsonDepth = 32;
// Text read as JSON: false with `error` for text that is not JSON or nests too deep.
bool readJson(std::string_view text, json& out, std::string& error);
// Whether the call's body is a JSON object; false with `error` for anything else.
bool objectBody(const Call& call, std::string& error);

// A variable's value for a request: a JSON number, or a text in the scenario notation, read
// by the host's rules for that variable (doubles take nan, inf and -inf as text).
bool variableValueOf(const sim::Variable& variable, const json& j, double& out, std::string& why);

// A value as JSON: an integer for an integer-form token (a code, a position), else the double,
// with NaN and the infinities as the texts "nan", "inf", "-inf".
json valueJson(uint32_t token, double delivered);
json variableJson(const ModuleVar& v);

json rectJson(const Rect& r);
json eventJson(const Event& e, size_t seq);
json elementState(const InstalledElement& item);

}  // namespace host::live
