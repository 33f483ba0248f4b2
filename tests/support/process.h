// Runs a program as a separate process, its standard output and error together into a file,
// standard input from /dev/null, and waits for it: for tests that must see how a command
// ends (its exit status, a signal) and what it printed.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace testbench {

struct ProcessOutcome {
    int exitCode = -1;  // -1 when not started or ended by a signal
    int signal = 0;     // the signal that ended it, else 0
    std::string output;  // standard output and error together
};

// words[0] is the program's path; `log` receives what it prints and is read back.
ProcessOutcome runProcess(std::vector<std::string> words, const std::filesystem::path& log);

}  // namespace testbench
