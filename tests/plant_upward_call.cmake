# Copies the project, plants a function in the console and a call of it in
# the number type (a layer below), declared by hand so that no include shows
# it, and
# expects the build of the number type's link check to fail on the copy and
# to name the planted call, while the program, which links every layer, is
# still built from the same copy: only the layers' link checks refuse it.
#   cmake -DPROJECT=<source tree> -DSCRATCH=<folder> -DGENERATOR=<generator>
#         -DCXX=<compiler> [-DTOOLCHAIN=<file>] -P plant_upward_call.cmake
set(copy ${SCRATCH}/planted_call)
file(REMOVE_RECURSE ${copy})
file(MAKE_DIRECTORY ${copy})
file(COPY ${PROJECT}/CMakeLists.txt ${PROJECT}/README.md ${PROJECT}/LICENSE ${PROJECT}/src
          ${PROJECT}/cmake ${PROJECT}/doc DESTINATION ${copy})
file(APPEND ${copy}/src/console/console.cpp [[
namespace console {
void PlantedCallee() {}
} // namespace console
]])
file(APPEND ${copy}/src/real/real.cpp [[
namespace console {
void PlantedCallee();
} // namespace console
void PlantedUpwardCall() { console::PlantedCallee(); }
]])

set(configure -S ${copy} -B ${copy}/build -G ${GENERATOR} -DCMAKE_BUILD_TYPE=Debug
    -DCMAKE_CXX_COMPILER=${CXX} -DTRAPEZOID_TESTS=OFF -DTRAPEZOID_BENCH=OFF)
if(TOOLCHAIN)
  list(APPEND configure -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN})
endif()
execute_process(COMMAND ${CMAKE_COMMAND} ${configure} RESULT_VARIABLE result
                OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the copy with the planted call does not configure:\n${output}")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} --build ${copy}/build --target trapezoid_real_link -j 2
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(result EQUAL 0)
  message(FATAL_ERROR "the number type's link check passed a planted upward call")
endif()
if(NOT output MATCHES "undefined reference to [`']console::PlantedCallee\\(\\)'")
  message(FATAL_ERROR "the number type's link check did not name the planted call:\n${output}")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} --build ${copy}/build --target trapezoid -j 2
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
file(REMOVE_RECURSE ${copy})
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the program with the planted call does not build:\n${output}")
endif()
