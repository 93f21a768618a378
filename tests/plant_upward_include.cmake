# Copies the sources, plants in the number type an include of the console
# (a layer above it), and expects tools/check-layers to fail on the copy and
# to name the planted include.
set(copy ${CMAKE_CURRENT_BINARY_DIR}/planted_sources)
file(REMOVE_RECURSE ${copy})
file(COPY ${SOURCES}/ DESTINATION ${copy})
file(APPEND ${copy}/numerics/real.cpp "#include \"console/console.h\"\n")
execute_process(COMMAND ${CHECK} ${copy} RESULT_VARIABLE result ERROR_VARIABLE errors)
file(REMOVE_RECURSE ${copy})
if(result EQUAL 0)
  message(FATAL_ERROR "check-layers passed a planted upward include")
endif()
if(NOT errors MATCHES "numerics/real.cpp \\(real\\) includes console/console.h \\(console\\)")
  message(FATAL_ERROR "check-layers did not name the planted include:\n${errors}")
endif()
