# JUCE 8 comes from Debian's source package with our patches from patches/juce/ (fetched, patched
# and cached by scripts/fetch-juce.sh) unless ZELPAD_JUCE_DIR points at a JUCE 8 checkout of your own,
# which is used as it is.
set(ZELPAD_JUCE_DIR "" CACHE PATH "Path to a JUCE 8 source tree of your own; empty: Debian's juce 8.0.6 source, patched")
# Configures before the patches cached the fetched tree itself here: a tree from our cache is never
# the user's own.
if(ZELPAD_JUCE_DIR MATCHES "/zelpad/juce-8[^/]*$")
    set_property(CACHE ZELPAD_JUCE_DIR PROPERTY VALUE "")
endif()

if(ZELPAD_JUCE_DIR STREQUAL "")
    # Asked at every configure: the patches decide which tree it is, and a change to one configures again.
    file(GLOB juce_patches CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/patches/juce/*.patch")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/scripts/fetch-juce.sh" ${juce_patches})
    execute_process(
        COMMAND bash "${PROJECT_SOURCE_DIR}/scripts/fetch-juce.sh"
        OUTPUT_VARIABLE fetched
        OUTPUT_STRIP_TRAILING_WHITESPACE
        RESULT_VARIABLE fetch_result)
    if(NOT fetch_result EQUAL 0 OR NOT EXISTS "${fetched}")
        message(FATAL_ERROR "Could not fetch and patch JUCE; set ZELPAD_JUCE_DIR to a JUCE 8 checkout")
    endif()
    # A plain variable over the empty cache entry: what the rest of the build reads.
    set(ZELPAD_JUCE_DIR "${fetched}")
endif()

# A binary folder per tree: JUCE's helper build remembers the tree it was configured from, and
# refuses another.
get_filename_component(juce_tree_name "${ZELPAD_JUCE_DIR}" NAME)
add_subdirectory("${ZELPAD_JUCE_DIR}" "${CMAKE_BINARY_DIR}/JUCE-${juce_tree_name}" EXCLUDE_FROM_ALL)

# Settings every JUCE-based target of ours needs on a Debian system build of JUCE.
add_library(zelpad_juce_defaults INTERFACE)
target_compile_definitions(zelpad_juce_defaults INTERFACE
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0)
