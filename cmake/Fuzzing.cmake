# ZELPAD_FUZZ=ON builds the libFuzzer targets; everything is then compiled with
# clang's fuzzer instrumentation and AddressSanitizer + UndefinedBehaviorSanitizer.
option(ZELPAD_FUZZ "Build the libFuzzer targets (clang only)" OFF)

if(ZELPAD_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "ZELPAD_FUZZ needs clang: configure with CC=clang CXX=clang++")
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer -g)
    add_link_options(-fsanitize=address,undefined)
endif()
