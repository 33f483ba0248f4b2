// Fuzz target: the checks a module file passes before the loader maps it, on arbitrary bytes.
// Uses the panel host's module file checks.
//
// The input is written to a file and checked as a native module and as a Windows module.
// Whatever the bytes, the check must answer (never read outside the file, never loop), and a
// refusal must say why.
#include <unistd.h>

#include <fstream>
#include <string>

#include "fuzz_input.h"
#include "host/core/module_file.h"

using fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = "/tmp/fuzz-module-file-" + std::to_string(getpid()) + ".bin";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    for (host::ModuleKind kind : {host::ModuleKind::sharedObject, host::ModuleKind::windowsDll}) {
        std::string error;
        if (!host::checkModuleFile(path, error, kind)) check(!error.empty(), "a refusal says why");
    }
    return 0;
}
