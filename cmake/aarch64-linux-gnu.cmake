# Cross builds for 64-bit ARM Linux (aarch64) with Debian's cross compiler, g++-aarch64-linux-gnu;
# their programs (tests, JUCE's manifest helpers) run here under qemu-user.
#
#   cmake -S . -B build-arm64 -G Ninja --toolchain cmake/aarch64-linux-gnu.cmake
#
# Libraries come from Debian's multiarch folders (/usr/lib/aarch64-linux-gnu, the :arm64 packages
# scripts/install-deps.sh arm64 installs).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

# A program runs with one C library, loader included: Debian's arm64 one where it is installed (the
# multiarch libraries are built against it), else the cross compiler's own. A loader of one build
# and a libc of another hang in the first pthread_create.
if(EXISTS /lib/ld-linux-aarch64.so.1 AND EXISTS /usr/lib/aarch64-linux-gnu/libstdc++.so.6)
    set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64)
else()
    set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L /usr/aarch64-linux-gnu)
endif()

# pkg-config reads the target's .pc files, never the build machine's.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)
