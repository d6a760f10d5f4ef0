# Cross builds for 64-bit ARM Linux (aarch64) with Debian's cross compiler, g++-aarch64-linux-gnu;
# their programs (tests, JUCE's manifest helpers) run here under qemu-user.
#
#   cmake -S . -B build-arm64 -G Ninja --toolchain cmake/aarch64-linux-gnu.cmake
#
# Libraries come from Debian's multiarch folders (/usr/lib/aarch64-linux-gnu, the :arm64
# packages scripts/install-deps.sh arm64 installs); the C and C++ libraries from the cross
# compiler's own (/usr/aarch64-linux-gnu), which qemu is pointed at.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L /usr/aarch64-linux-gnu)

# pkg-config reads the target's .pc files, never the build machine's.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)
