# JUCE 8 comes from Debian's source package (fetched and cached by scripts/fetch-juce.sh)
# unless ZELPAD_JUCE_DIR points at a JUCE 8 checkout of your own.
set(ZELPAD_JUCE_DIR "" CACHE PATH "Path to a JUCE 8 source tree; empty: fetch Debian's juce 8.0.6 source")
zelpad_fetch_cached(ZELPAD_JUCE_DIR PATH fetch-juce.sh "Path to a JUCE 8 source tree"
    "Could not fetch JUCE; set ZELPAD_JUCE_DIR to a JUCE 8 checkout")

add_subdirectory("${ZELPAD_JUCE_DIR}" "${CMAKE_BINARY_DIR}/JUCE" EXCLUDE_FROM_ALL)

# Settings every JUCE-based target of ours needs on a Debian system build of JUCE.
add_library(zelpad_juce_defaults INTERFACE)
target_compile_definitions(zelpad_juce_defaults INTERFACE
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0)
