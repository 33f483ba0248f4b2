// The panelhost command line: every command and every option is one row of a table, the usage
// text is made from the rows, and arguments are read with the host's one strict number reader.
// A command's handler gets its words already sorted into options and positional arguments.
// Uses: the standard library only.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace host::cli {

// A mistake in the arguments: the command prints it with the usage and exits 2.
struct UsageError {
    std::string message;
};

struct Option {
    const char* name;   // "--updates"
    const char* alias;  // "-o", or null
    const char* value;  // what the value is called ("N"), or null for a switch
    const char* help;
    bool repeats = false;
};

// The options every command takes.
extern const Option commonOptions[];

struct Invocation {
    std::string command;
    std::vector<std::string> positional;
    std::map<std::string, std::vector<std::string>> values;  // by option name; a switch has ""
    std::vector<std::string> moduleDirs;  // --gauges, --modules, then P9V_MODULES, then the defaults
    const char* argv0 = nullptr;

    bool has(const std::string& option) const { return values.count(option) != 0; }
    // The option's value or `fallback`.
    std::string text(const std::string& option, const std::string& fallback = "") const;
    // A whole number from low to high (the option's name in the message).
    int64_t whole(const std::string& option, int64_t fallback, int64_t low, int64_t high) const;
    // A finite real number above `low` and at most `high`.
    double real(const std::string& option, double fallback, double low, double high) const;
};

// Sorts argv[2...] into options and positional words, checking each option against the
// command's own rows and the common ones; throws UsageError.
Invocation parse(int argc, char** argv, const std::vector<const Option*>& allowed);

}  // namespace host::cli
