# JUCE 8 comes from Debian's source package (fetched and cached by scripts/fetch-juce.sh)
# unless ZELPAD_JUCE_DIR points at a JUCE 8 checkout of your own.
set(ZELPAD_JUCE_DIR "" CACHE PATH "Path to a JUCE 8 source tree; empty: fetch Debian's juce 8.0.6 source")

if(NOT ZELPAD_JUCE_DIR)
    execute_process(
        COMMAND bash "${PROJECT_SOURCE_DIR}/scripts/fetch-juce.sh"
        OUTPUT_VARIABLE fetched_juce_dir
        OUTPUT_STRIP_TRAILING_WHITESPACE
        RESULT_VARIABLE fetch_result)
    if(NOT fetch_result EQUAL 0 OR NOT EXISTS "${fetched_juce_dir}/CMakeLists.txt")
        message(FATAL_ERROR "Could not fetch JUCE; set ZELPAD_JUCE_DIR to a JUCE 8 checkout")
    endif()
    set(ZELPAD_JUCE_DIR "${fetched_juce_dir}" CACHE PATH "Path to a JUCE 8 source tree" FORCE)
endif()

add_subdirectory("${ZELPAD_JUCE_DIR}" "${CMAKE_BINARY_DIR}/JUCE" EXCLUDE_FROM_ALL)

# Settings every JUCE-based target of ours needs on a Debian system build of JUCE.
add_library(zelpad_juce_defaults INTERFACE)
target_compile_definitions(zelpad_juce_defaults INTERFACE
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0)
