# ZELPAD_FUZZ=ON builds the libFuzzer targets. It needs clang and implies the
# AddressSanitizer + UndefinedBehaviorSanitizer build, so one build serves both
# the sanitized test suite and the fuzzer.
option(ZELPAD_FUZZ "Build the libFuzzer targets (clang only)" OFF)

if(ZELPAD_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "ZELPAD_FUZZ needs clang: configure with CC=clang CXX=clang++")
    endif()
    if(NOT ZELPAD_SANITIZE STREQUAL "address")
        message(FATAL_ERROR "ZELPAD_FUZZ goes with ZELPAD_SANITIZE=address")
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()
