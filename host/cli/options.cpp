// Sorting a command line into options and positional words, and reading option values.
// Uses: core/.
#include "host/cli/options.h"

#include <cstdlib>

#include "host/core/module_file.h"
#include "host/core/numbers.h"

namespace host::cli {

// Each table ends with a row whose name is null, where parse's look-up stops. The two folder
// options may repeat, and each use adds one more folder.
const Option commonOptions[] = {
    {"--modules", nullptr, "DIR", "look for modules in DIR first (also: environment P9V_MODULES)", true},
    {"--gauges", nullptr, "DIR", "look for modules in DIR, a simulator's Gauges folder, before the host's own (an "
     "aircraft's panel folder comes first for its panel)", true},
    {"--help", "-h", nullptr, "this text"},
    {nullptr, nullptr, nullptr, nullptr},
};

// A switch is stored with one empty value, so text() gives "" for it rather than the fallback.
// When an option is repeated, its last value wins.
std::string Invocation::text(const std::string& option, const std::string& fallback) const {
    auto it = values.find(option);
    return it == values.end() || it->second.empty() ? fallback : it->second.back();
}

int64_t Invocation::whole(const std::string& option, int64_t fallback, int64_t low, int64_t high) const {
    // An absent option gives the fallback unchecked. A present one must parse within low to high
    // inclusive, or a UsageError names the option and both bounds.
    if (!has(option)) return fallback;
    const std::string v = text(option);
    int64_t n = 0;
    if (!parseWhole(v, low, high, n))
        throw UsageError{option + " wants a whole number from " + std::to_string(low) + " to " + std::to_string(high) +
                         ", got '" + v + "'"};
    return n;
}

double Invocation::real(const std::string& option, double fallback, double low, double high) const {
    if (!has(option)) return fallback;
    const std::string v = text(option);
    double n = 0;
    // The range is open below and closed above: with low 0 and high 100, 0 is refused and 100
    // accepted. A NaN fails both comparisons and is refused as well.
    if (!parseReal(v, n) || !(n > low && n <= high))
        throw UsageError{option + " wants a number above " + formatDouble(low) + " and at most " + formatDouble(high) +
                         ", got '" + v + "'"};
    return n;
}

Invocation parse(int argc, char** argv, const std::vector<const Option*>& allowed) {
    Invocation in;
    in.argv0 = argc > 0 ? argv[0] : nullptr;
    // argv[1] is the command, so option scanning starts at argv[2]. Without a command, command is
    // empty.
    in.command = argc > 1 ? argv[1] : "";
    auto find = [&](const std::string& word) -> const Option* {
        for (const Option* table : allowed)
            for (const Option* o = table; o->name; ++o)
                if (word == o->name || (o->alias && word == o->alias)) return o;
        return nullptr;
    };
    for (int i = 2; i < argc; ++i) {
        const std::string word = argv[i];
        // A word starting with '-' and then a digit is a negative number, not an option.
        const bool looksLikeOption = word.size() > 1 && word[0] == '-' && !(word[1] >= '0' && word[1] <= '9');
        if (!looksLikeOption) {
            in.positional.push_back(word);
            continue;
        }
        std::string name = word, value;
        bool inlineValue = false;
        // Only long options split at '=': "--port=80" becomes name "--port" and value "80", while
        // "-h=x" stays whole and is refused as unknown.
        if (size_t eq = word.find('='); eq != std::string::npos && word.starts_with("--")) {
            name = word.substr(0, eq);
            value = word.substr(eq + 1);
            inlineValue = true;
        }
        const Option* o = find(name);
        if (!o) throw UsageError{"unknown option " + name + " for '" + in.command + "'"};
        if (o->value) {
            // An option that takes a value uses the next word when none came inline, and that word
            // is taken even if it starts with '-'.
            if (!inlineValue) {
                if (i + 1 >= argc) throw UsageError{std::string(o->name) + " needs a value (" + o->value + ")"};
                value = argv[++i];
            }
        } else if (inlineValue) {
            throw UsageError{std::string(o->name) + " takes no value"};
        }
        // Values are kept under the option's long name, so the alias "-h" lands under "--help".
        // operator[] creates the entry here, which is how has() later sees a switch.
        std::vector<std::string>& kept = in.values[o->name];
        // A second use of a non-repeating option is refused even when both uses give the same
        // value.
        if (!kept.empty() && !o->repeats) throw UsageError{std::string(o->name) + " is given twice"};
        kept.push_back(value);
    }
    // A panel's gauges folders come before the host's own modules, as the simulator has them.
    if (in.has("--gauges")) in.moduleDirs = in.values.at("--gauges");
    if (in.has("--modules"))
        for (const std::string& d : in.values.at("--modules")) in.moduleDirs.push_back(d);
    // An empty P9V_MODULES adds nothing.
    if (const char* env = std::getenv("P9V_MODULES"); env && *env) in.moduleDirs.push_back(env);
    for (const std::string& d : defaultModuleDirs(in.argv0)) in.moduleDirs.push_back(d);
    return in;
}

}  // namespace host::cli
