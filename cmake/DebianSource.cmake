# zelpad_fetch_cached(<variable> <type> <script> <doc> <failure>)
#
# Unless <variable> already names something, runs scripts/<script>, which prints the path of
# what it made from a Debian source package and keeps in the per-user cache (see
# scripts/debian-source-cache.sh), and caches that path in <variable>. Stops with <failure>
# when the script fails or prints nothing that exists.
function(zelpad_fetch_cached variable type script doc failure)
    if(NOT "${${variable}}" STREQUAL "")
        return()
    endif()
    execute_process(
        COMMAND bash "${PROJECT_SOURCE_DIR}/scripts/${script}"
        OUTPUT_VARIABLE fetched
        OUTPUT_STRIP_TRAILING_WHITESPACE
        RESULT_VARIABLE fetch_result)
    if(NOT fetch_result EQUAL 0 OR NOT EXISTS "${fetched}")
        message(FATAL_ERROR "${failure}")
    endif()
    set(${variable} "${fetched}" CACHE ${type} "${doc}" FORCE)
endfunction()
