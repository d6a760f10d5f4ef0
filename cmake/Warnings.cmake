# Our own code builds with -Wall -Wextra; ZELPAD_WERROR (set by `make test`) makes its warnings
# errors. The JUCE modules compiled into our targets are never made errors (see
# zelpad_framework_sources): a newer compiler's warning in the framework is not ours to fail on.
option(ZELPAD_WERROR "Treat warnings in the project's own sources as errors" OFF)

add_library(zelpad_warnings INTERFACE)
target_compile_options(zelpad_warnings INTERFACE -Wall -Wextra $<$<BOOL:${ZELPAD_WERROR}>:-Werror>)

# zelpad_strict_warnings(<target>...): our warning flags for each target.
function(zelpad_strict_warnings)
    foreach(target IN LISTS ARGN)
        target_link_libraries(${target} PRIVATE zelpad_warnings)
    endforeach()
endfunction()
