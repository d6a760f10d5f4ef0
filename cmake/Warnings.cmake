# Our own code builds with -Wall -Wextra; ZELPAD_WERROR (set by `make test`) makes its warnings
# errors. The JUCE modules compiled into our targets keep JUCE's own warning flags and are never
# made errors: a newer compiler's warning in the framework is not ours to fail on.
option(ZELPAD_WERROR "Treat warnings in the project's own sources as errors" OFF)

add_library(zelpad_warnings INTERFACE)
target_compile_options(zelpad_warnings INTERFACE -Wall -Wextra)

# zelpad_strict_warnings(<target>...): -Wall -Wextra for each target, and -Werror on the
# sources it lists from this project (not the framework's, not generated ones).
function(zelpad_strict_warnings)
    foreach(target IN LISTS ARGN)
        target_link_libraries(${target} PRIVATE zelpad_warnings)
        if(NOT ZELPAD_WERROR)
            continue()
        endif()
        get_target_property(sources ${target} SOURCES)
        get_target_property(target_dir ${target} SOURCE_DIR)
        foreach(source IN LISTS sources)
            cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${target_dir}" NORMALIZE OUTPUT_VARIABLE path)
            cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${path}" NORMALIZE in_project)
            cmake_path(IS_PREFIX PROJECT_BINARY_DIR "${path}" NORMALIZE generated)
            if(in_project AND NOT generated)
                set_property(SOURCE "${path}" TARGET_DIRECTORY ${target} APPEND PROPERTY COMPILE_OPTIONS -Werror)
            endif()
        endforeach()
    endforeach()
endfunction()
