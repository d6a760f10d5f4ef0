# ZELPAD_SANITIZE=address: AddressSanitizer for everything we build, and UndefinedBehaviorSanitizer
#                          for our own code (see zelpad_framework_sources).
# ZELPAD_SANITIZE=thread:  ThreadSanitizer for everything we build.
set(ZELPAD_SANITIZE "" CACHE STRING "Sanitizer build: empty, address or thread")
set_property(CACHE ZELPAD_SANITIZE PROPERTY STRINGS "" address thread)

if(ZELPAD_SANITIZE STREQUAL "address")
    set(sanitizer_flags -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
elseif(ZELPAD_SANITIZE STREQUAL "thread")
    set(sanitizer_flags -fsanitize=thread -fno-omit-frame-pointer)
elseif(ZELPAD_SANITIZE)
    message(FATAL_ERROR "ZELPAD_SANITIZE must be empty, address or thread")
endif()

if(sanitizer_flags)
    add_compile_options(${sanitizer_flags})
    add_link_options(${sanitizer_flags})
endif()
