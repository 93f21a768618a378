# What is installed beside the program, and the Debian package CPack makes of
# it all: `cpack -G DEB` in the build folder, or `cmake --workflow --preset
# package`.

# On Windows: the zip trapezoid-<version>-win64.zip, the program with a text
# for its users (doc/windows-readme.txt, which --help names as README.txt)
# and the licence, both with CR LF line ends for any editor there: `cpack`
# in build-windows/, or `cmake --workflow --preset windows`.
if(WIN32)
  function(trapezoid_windows_text source name)
    file(READ ${PROJECT_SOURCE_DIR}/${source} content)
    string(REPLACE "@VERSION@" "${PROJECT_VERSION}" content "${content}")
    string(REPLACE "\n" "\r\n" content "${content}")
    file(WRITE ${PROJECT_BINARY_DIR}/doc/${name} "${content}")
    install(FILES ${PROJECT_BINARY_DIR}/doc/${name} DESTINATION .)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${source})
  endfunction()
  trapezoid_windows_text(doc/windows-readme.txt README.txt)
  trapezoid_windows_text(LICENSE LICENSE.txt)
  set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
  set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME ${PROJECT_NAME}-${PROJECT_VERSION}-win64)
  set(CPACK_STRIP_FILES ON)
  include(CPack)
  return()
endif()

# Compresses `file` into `file`.gz as Debian installs documentation: gzip
# -9n, no name or time inside, so that the same text gives the same bytes.
# Where there is no gzip, `file` stays as it is; `installed` names the one to
# install.
find_program(TRAPEZOID_GZIP gzip)
function(trapezoid_compress file installed)
  if(NOT TRAPEZOID_GZIP)
    set(${installed} ${file} PARENT_SCOPE)
    return()
  endif()
  execute_process(COMMAND ${TRAPEZOID_GZIP} -9nf ${file} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip could not compress ${file}")
  endif()
  set(${installed} ${file}.gz PARENT_SCOPE)
endfunction()

# Made at configure time, so that they need no target of their own (the
# build preset `program` builds the program alone); a change to one of them
# configures again.
set(TRAPEZOID_MANUAL ${PROJECT_SOURCE_DIR}/doc/trapezoid.1)
set(TRAPEZOID_CHANGELOG ${PROJECT_SOURCE_DIR}/doc/changelog)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${TRAPEZOID_MANUAL} ${TRAPEZOID_CHANGELOG})

# The manual page, its header carrying the project's version.
file(READ ${TRAPEZOID_MANUAL} text)
string(REGEX REPLACE "\"trapezoid [0-9][0-9.]*\"" "\"trapezoid ${PROJECT_VERSION}\"" text
       "${text}")
file(WRITE ${PROJECT_BINARY_DIR}/doc/trapezoid.1 "${text}")
trapezoid_compress(${PROJECT_BINARY_DIR}/doc/trapezoid.1 manual)
install(FILES ${manual} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The changelog, whose newest entry must be this version's.
file(STRINGS ${TRAPEZOID_CHANGELOG} newest LIMIT_COUNT 1)
if(NOT newest MATCHES "^${PROJECT_NAME} \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "doc/changelog has no entry for ${PROJECT_VERSION} on top: ${newest}")
endif()
configure_file(${TRAPEZOID_CHANGELOG} ${PROJECT_BINARY_DIR}/doc/changelog COPYONLY)
trapezoid_compress(${PROJECT_BINARY_DIR}/doc/changelog changelog)
install(FILES ${changelog} ${PROJECT_SOURCE_DIR}/doc/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY ${PROJECT_DESCRIPTION})
set(CPACK_PACKAGE_DESCRIPTION
    "An interactive console calculator: it asks for a left point, a right point
and a number of sections and prints the approximate area under y = x*x + 1
by the composite trapezoidal rule, one problem after another. Every number
is held in the program's own six-byte floating-point type. Problems are
typed in a terminal, with a line editor of its own, or fed on standard
input.")
set(CPACK_PACKAGE_CONTACT "The trapezoid developers <trapezoid@example.org>")
set(CPACK_STRIP_FILES ON)
# Folders and control files as Debian has them, whatever the umask.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT) # trapezoid_1.0.0_amd64.deb
set(CPACK_DEBIAN_PACKAGE_SECTION math)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The dependencies follow from the binary's shared libraries (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
