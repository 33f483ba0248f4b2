#!/bin/sh
# Compiles or links with the posix thread model of Debian's mingw-w64 compiler in place of the
# win32 one the toolchain names: the Windows panel host needs std::thread for `serve` (linked in
# statically), while the gauge modules keep the win32 model and their exact bytes.
#   posix-thread-model.sh COMPILER ARGUMENTS...   (as CMake's compiler and linker launcher)
compiler=$1
shift
exec "${compiler%-win32}-posix" "$@"
