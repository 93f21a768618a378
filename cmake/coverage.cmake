# Clang's source-based coverage of everything built here. Each program run
# by the tests writes its own profile (LLVM_PROFILE_FILE with %p, set by the
# coverage test preset); the program writes it itself where it leaves by
# _exit or by a signal (TRAPEZOID_COVERAGE, src/report/coverage.h). The
# target coverage_report merges the profiles and writes the HTML report and
# the per-file and per-folder summary.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "TRAPEZOID_COVERAGE needs clang++ (cmake --preset coverage)")
endif()
add_compile_options(-fprofile-instr-generate -fcoverage-mapping)
add_link_options(-fprofile-instr-generate)
add_compile_definitions(TRAPEZOID_COVERAGE)

find_program(TRAPEZOID_LLVM_PROFDATA NAMES llvm-profdata REQUIRED)
find_program(TRAPEZOID_LLVM_COV NAMES llvm-cov REQUIRED)
set(TRAPEZOID_PROFILES ${PROJECT_BINARY_DIR}/profiles)

# Every build starts the next run of the tests from no profiles.
add_custom_target(coverage_clear ALL
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${TRAPEZOID_PROFILES}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${TRAPEZOID_PROFILES}
  VERBATIM)

add_custom_target(coverage_report
  COMMAND ${PROJECT_SOURCE_DIR}/tools/coverage-report ${PROJECT_BINARY_DIR}
          ${TRAPEZOID_LLVM_PROFDATA} ${TRAPEZOID_LLVM_COV}
  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
  USES_TERMINAL
  VERBATIM)
