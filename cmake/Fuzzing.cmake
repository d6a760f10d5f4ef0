# ZELPAD_FUZZ=ON builds the libFuzzer targets; everything is then compiled with clang's
# fuzzer instrumentation and AddressSanitizer, our own code with UndefinedBehaviorSanitizer
# too (see zelpad_framework_sources). Only the fuzzers are meant to be built this way: clang
# keeps the sanitizer runtimes out of shared libraries, so the VST3 bundle does not link in
# this configuration.
option(ZELPAD_FUZZ "Build the libFuzzer targets (clang only)" OFF)

if(ZELPAD_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "ZELPAD_FUZZ needs clang: configure with CC=clang CXX=clang++")
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()
