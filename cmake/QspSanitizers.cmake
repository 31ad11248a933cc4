# One sanitizer setting for the whole tree, so JUCE, our code and the test hosts agree.
# A fuzzing build instruments everything for libFuzzer's coverage as well; only the
# fuzz targets link libFuzzer's driver.
if(QSP_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "QSP_FUZZ needs clang (CC=clang CXX=clang++)")
    endif()
    set(QSP_SANITIZE "address")
    # The list's copy is named after its content, so that a changed list changes the
    # command line: the build and ccache see the change.
    set(ignore ${PROJECT_SOURCE_DIR}/fuzz/coverage-ignore.txt)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ignore})
    file(MD5 ${ignore} ignoreHash)
    configure_file(${ignore} ${PROJECT_BINARY_DIR}/coverage-ignore-${ignoreHash}.txt COPYONLY)
    add_compile_options(-fsanitize=fuzzer-no-link
                        -fsanitize-coverage-ignorelist=${PROJECT_BINARY_DIR}/coverage-ignore-${ignoreHash}.txt)
endif()

if(QSP_SANITIZE STREQUAL "address")
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
elseif(QSP_SANITIZE STREQUAL "thread")
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
elseif(NOT QSP_SANITIZE STREQUAL "")
    message(FATAL_ERROR "QSP_SANITIZE must be empty, 'address' or 'thread'")
endif()

# A program that no test runs (a tool that regenerates a source, a probe for people)
# is left out of a sanitizer build's default target: the sanitizer runs build the
# tests and what they use; the program is still made when named.
function(qsp_skip_in_sanitizer_builds target)
    if(NOT QSP_SANITIZE STREQUAL "")
        set_target_properties(${target} PROPERTIES EXCLUDE_FROM_ALL ON)
    endif()
endfunction()
