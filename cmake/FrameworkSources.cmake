# zelpad_framework_sources(<directory>...): how JUCE's module sources compile in the targets of these
# directories, beside our own sources and with their flags:
# - our warnings are never errors there;
# - a sanitized build checks them for memory errors but not for undefined behaviour: undefined
#   behaviour inside the framework is not ours to mend, and checking it there costs two thirds of
#   the sanitized build's time (juce_gui_basics alone: 186 s with it, 79 s without). Memory errors
#   our calls cause inside the framework are still caught.
# Having options of their own, they are also left out of unity builds, where each stays one unit.
function(zelpad_framework_sources)
    set(options -Wno-error)
    if(ZELPAD_SANITIZE STREQUAL "address" OR ZELPAD_FUZZ)
        list(APPEND options -fno-sanitize=undefined)
    endif()
    file(GLOB module_units "${ZELPAD_JUCE_DIR}/modules/*/*.cpp" "${ZELPAD_JUCE_DIR}/modules/*/*.c")
    set_source_files_properties(${module_units} DIRECTORY ${ARGN} PROPERTIES COMPILE_OPTIONS "${options}")
endfunction()
