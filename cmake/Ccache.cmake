# ccache makes rebuilds in fresh build folders (CI, sanitizer and fuzz builds) cheap.
# A single launcher program: JUCE hands the launcher on to its own helper build.
find_program(ZELPAD_CCACHE ccache)
if(ZELPAD_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
    set(CMAKE_C_COMPILER_LAUNCHER "${PROJECT_SOURCE_DIR}/scripts/ccache-launcher.sh")
    set(CMAKE_CXX_COMPILER_LAUNCHER "${PROJECT_SOURCE_DIR}/scripts/ccache-launcher.sh")
endif()
