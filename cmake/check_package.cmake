# Builds the Debian package from a finished build and has lintian check it: no error and no
# warning may remain. Run as: cmake -DBUILD_DIR=<build> -DOUT=<folder> -P check_package.cmake
file(REMOVE_RECURSE "${OUT}")
file(MAKE_DIRECTORY "${OUT}")
execute_process(COMMAND cpack -G DEB -B "${OUT}" --config "${BUILD_DIR}/CPackConfig.cmake"
                RESULT_VARIABLE packed OUTPUT_VARIABLE log ERROR_VARIABLE log)
if(NOT packed EQUAL 0)
    message(FATAL_ERROR "cpack failed:\n${log}")
endif()
file(GLOB packages "${OUT}/*.deb")
list(LENGTH packages count)
if(NOT count EQUAL 1)
    message(FATAL_ERROR "expected one package in ${OUT}, found: ${packages}")
endif()
# --fail-on error,warning: a warning fails the test as an error does. Lintian's own complaint
# about running as root (CI runs as root) is not about the package.
execute_process(COMMAND lintian --fail-on error,warning --no-tag-display-limit ${packages}
                RESULT_VARIABLE linted OUTPUT_VARIABLE report ERROR_VARIABLE complaint)
message("${report}")
if(NOT linted EQUAL 0)
    message(FATAL_ERROR "lintian found errors or warnings in ${packages}:\n${report}${complaint}")
endif()
file(REMOVE_RECURSE "${OUT}")
