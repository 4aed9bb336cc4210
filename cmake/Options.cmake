# Common compile options for every target of the suite, carried by one INTERFACE target.
add_library(tandrel_options INTERFACE)
target_compile_features(tandrel_options INTERFACE cxx_std_20)
target_compile_options(tandrel_options INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wcast-align -Wunused
    -Woverloaded-virtual -Wformat=2 -Wimplicit-fallthrough)
target_compile_definitions(tandrel_options INTERFACE
    QT_NO_KEYWORDS QT_USE_QSTRINGBUILDER _FILE_OFFSET_BITS=64)

# Warnings are errors in CI (CI=true in the environment) or when asked for.
set(_werror_default OFF)
if("$ENV{CI}" STREQUAL "true")
    set(_werror_default ON)
endif()
option(TANDREL_WERROR "Treat warnings as errors" ${_werror_default})
if(TANDREL_WERROR)
    target_compile_options(tandrel_options INTERFACE -Werror)
endif()

# TANDREL_SANITIZE: empty, "address,undefined" or "thread".
set(TANDREL_SANITIZE "" CACHE STRING "Sanitizers to build with (address,undefined | thread)")
if(TANDREL_SANITIZE)
    target_compile_options(tandrel_options INTERFACE
        -fsanitize=${TANDREL_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(tandrel_options INTERFACE -fsanitize=${TANDREL_SANITIZE})
endif()
