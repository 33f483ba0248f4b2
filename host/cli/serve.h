// `panelhost serve`: the live panel as a command, its options and the threads that run it.
// Uses: cli/.
#pragma once

#include <string>
#include <vector>

#include "host/cli/options.h"

namespace host::serve {

// The options of `panelhost serve` (its row in the command table).
extern const cli::Option options[];

struct Settings {
    std::vector<std::string> modules;  // names or paths; empty = every module found (none with a panel)
    std::string panel;                 // an aircraft's panel.cfg (or its folder), or empty
    std::string variant;               // with an aircraft folder: panel.VARIANT
    bool strict = false;               // a warning about the panel file ends the command
    std::vector<std::string> moduleDirs;
    std::string bind = "127.0.0.1";
    int port = 8080;
    double rate = 18;
    bool watch = false;
    std::string buildStatus;  // the rebuild loop's status file, or empty
    bool openBrowser = false;  // open the page in the default browser (Windows, unless --no-browser)
};

// Runs the server until the process is interrupted. Returns the exit status.
int run(const Settings& settings);

// The command: reads its options, finds the modules and serves.
int command(const cli::Invocation& in);

}  // namespace host::serve
