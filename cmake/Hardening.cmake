# Hardening that Debian builds its packages with and costs nothing at run time after start-up:
# the dynamic linker's tables resolved at start and made read-only. (_FORTIFY_SOURCE is left
# out: it would change the compile of every file for a check lintian only notes.)
if(NOT ZELPAD_SANITIZE AND NOT ZELPAD_FUZZ)
    add_link_options(LINKER:-z,relro LINKER:-z,now)
endif()
