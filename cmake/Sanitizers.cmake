# ZELPAD_SANITIZE=address: AddressSanitizer + UndefinedBehaviorSanitizer for everything we build.
# ZELPAD_SANITIZE=thread:  ThreadSanitizer.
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
