# ccache makes rebuilds in fresh build directories (CI, sanitizer builds) cheap.
# Paths are hashed relative to the checkout's parent, so clones elsewhere share hits.
find_program(ZELPAD_CCACHE ccache)
if(ZELPAD_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
    get_filename_component(ccache_base "${PROJECT_SOURCE_DIR}/.." ABSOLUTE)
    set(launcher "${CMAKE_COMMAND}" -E env "CCACHE_BASEDIR=${ccache_base}" CCACHE_NOHASHDIR=true "${ZELPAD_CCACHE}")
    set(CMAKE_C_COMPILER_LAUNCHER ${launcher})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${launcher})
endif()
