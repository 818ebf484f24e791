# Compiles everything the fuzz targets link with libFuzzer's coverage
# instrumentation, AddressSanitizer and UndefinedBehaviorSanitizer. Included
# before the sources, so that the library code under test is instrumented,
# not only the targets. Any undefined behaviour aborts the run like a crash.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "STRANDLE_FUZZ needs clang: configure with CC=clang CXX=clang++ (see fuzz/README.md)")
endif()

add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                    -fno-omit-frame-pointer -O1 -g)
add_link_options(-fsanitize=address,undefined)
