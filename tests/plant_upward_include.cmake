# Copies the sources, plants in the number type an include of the console
# (a layer above it), and expects tools/check-layers to fail on the copy and
# to name the planted include. Then, on a fresh copy, takes a layer out of
# the area's BELOW list in the copy's src/CMakeLists.txt and expects the
# check to follow the list: the area's includes of it refused.
set(copy ${CMAKE_CURRENT_BINARY_DIR}/planted_sources)
file(REMOVE_RECURSE ${copy})
file(COPY ${SOURCES}/ DESTINATION ${copy})
file(APPEND ${copy}/real/real.cpp "#include \"console/console.h\"\n")
execute_process(COMMAND ${CHECK} ${copy} RESULT_VARIABLE result ERROR_VARIABLE errors)
file(REMOVE_RECURSE ${copy})
if(result EQUAL 0)
  message(FATAL_ERROR "check-layers passed a planted upward include")
endif()
if(NOT errors MATCHES "real/real.cpp \\(real\\) includes console/console.h \\(console\\)")
  message(FATAL_ERROR "check-layers did not name the planted include:\n${errors}")
endif()

file(COPY ${SOURCES}/ DESTINATION ${copy})
file(READ ${copy}/CMakeLists.txt list)
string(REPLACE "trapezoid_layer(area BELOW real report)" "trapezoid_layer(area BELOW real)"
       narrowed "${list}")
if(narrowed STREQUAL list)
  message(FATAL_ERROR "no trapezoid_layer(area BELOW real report) in ${SOURCES}/CMakeLists.txt")
endif()
file(WRITE ${copy}/CMakeLists.txt "${narrowed}")
execute_process(COMMAND ${CHECK} ${copy} RESULT_VARIABLE result ERROR_VARIABLE errors)
file(REMOVE_RECURSE ${copy})
if(result EQUAL 0)
  message(FATAL_ERROR "check-layers did not follow a layer taken out of a BELOW list")
endif()
if(NOT errors MATCHES "area/[a-z_]+\\.h \\(area\\) includes report/[a-z_]+\\.h \\(report\\)")
  message(FATAL_ERROR "check-layers did not name the include the narrowed list refuses:\n${errors}")
endif()
