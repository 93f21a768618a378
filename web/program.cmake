# The program as a page: one folder of static files, build-web/page, that
# any web server serves as they are, and that also runs opened straight from
# the file system: index.html, the program (program.js: the module and its
# WebAssembly in one script), the page's own script and style, its manifest,
# icons and service worker (to install it and run it offline), and the
# terminal widget's files, copied from the npm packages that
# package-lock.json pins. Nothing is loaded from elsewhere when the page runs.
set(page_dir ${PROJECT_BINARY_DIR}/page)
set(program_dir ${PROJECT_BINARY_DIR}/program)
set_target_properties(trapezoid PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${program_dir})
# Asyncify: the program waits for keys by an asynchronous call that is
# unwound and resumed, so the page is never blocked and needs no threads
# (and so no special headers from the server). The module is made by the
# page (createTrapezoid), once for each run, on the page's thread for the
# dialogue and in a worker for a chosen file; its end is the program's exit.
# The area and the number type never wait, but Asyncify would instrument
# the area all the same (its overflow's exception goes through JavaScript),
# and an instrumented loop runs slower: their functions, by name as the
# program's names section gives them, are left out (one pattern a line, '*'
# any text). tests/web/asyncify_check.js holds every function of the area's
# and the number type's libraries against the instrumented ones, and each
# pattern against the functions it must match.
set(asyncify_remove "area::*" "real::*")
set(asyncify_remove_file ${PROJECT_BINARY_DIR}/asyncify-remove.txt)
list(JOIN asyncify_remove "\n" asyncify_remove_lines)
file(GENERATE OUTPUT ${asyncify_remove_file} CONTENT "${asyncify_remove_lines}\n")
set(page_link_options
  -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536 -sASYNCIFY_REMOVE=@${asyncify_remove_file}
  -sMODULARIZE -sEXPORT_NAME=createTrapezoid
  -sEXIT_RUNTIME -sALLOW_MEMORY_GROWTH -sENVIRONMENT=web,worker)
target_link_options(trapezoid PRIVATE ${page_link_options})
set_property(TARGET trapezoid APPEND PROPERTY LINK_DEPENDS ${asyncify_remove_file})

# The same program with its functions' names kept, apart from the page, for
# that check.
get_target_property(program_sources trapezoid SOURCES)
get_target_property(program_libraries trapezoid LINK_LIBRARIES)
add_executable(trapezoid_names ${program_sources})
target_link_libraries(trapezoid_names PRIVATE ${program_libraries})
target_link_options(trapezoid_names PRIVATE ${page_link_options} --profiling-funcs)
set_target_properties(trapezoid_names PROPERTIES LINK_DEPENDS ${asyncify_remove_file}
                      RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/names)

# The widget from the npm registry, installed from the lock file into the
# build folder.
find_program(TRAPEZOID_NPM npm REQUIRED)
find_program(TRAPEZOID_NODE node REQUIRED)
set(npm_dir ${PROJECT_BINARY_DIR}/npm)
set(web_source ${PROJECT_SOURCE_DIR}/web)
add_custom_command(
  OUTPUT ${npm_dir}/node_modules/.package-lock.json
  COMMAND ${CMAKE_COMMAND} -E make_directory ${npm_dir}
  COMMAND ${CMAKE_COMMAND} -E copy ${web_source}/package.json ${web_source}/package-lock.json ${npm_dir}
  COMMAND ${TRAPEZOID_NPM} ci --no-audit --no-fund --loglevel=error
  WORKING_DIRECTORY ${npm_dir}
  DEPENDS ${web_source}/package.json ${web_source}/package-lock.json
  COMMENT "npm ci: the terminal widget and the browser driver, as the lock file pins them")

set(widget ${npm_dir}/node_modules/@xterm/xterm)
# The widths of Unicode 11 for the widget, nearer the program's own table
# than the widget's default (wide emoji take two columns).
set(widths ${npm_dir}/node_modules/@xterm/addon-unicode11)
set(page_files index.html page.js page.css manifest.webmanifest icon.svg icon-192.png icon-512.png)
set(widget_files xterm.js xterm.css xterm-LICENSE addon-unicode11.js)
set(page_outputs)
set(page_sources)
foreach(file ${page_files})
  list(APPEND page_outputs ${page_dir}/${file})
  list(APPEND page_sources ${web_source}/${file})
endforeach()
add_custom_command(
  OUTPUT ${page_outputs} ${page_dir}/xterm.js ${page_dir}/xterm.css ${page_dir}/xterm-LICENSE
         ${page_dir}/addon-unicode11.js
  COMMAND ${CMAKE_COMMAND} -E make_directory ${page_dir}
  COMMAND ${CMAKE_COMMAND} -E copy ${page_files} ${page_dir}
  COMMAND ${CMAKE_COMMAND} -E copy ${widget}/lib/xterm.js ${widget}/css/xterm.css ${page_dir}
  COMMAND ${CMAKE_COMMAND} -E copy ${widths}/lib/addon-unicode11.js ${page_dir}
  COMMAND ${CMAKE_COMMAND} -E copy ${widget}/LICENSE ${page_dir}/xterm-LICENSE
  WORKING_DIRECTORY ${web_source}
  DEPENDS ${npm_dir}/node_modules/.package-lock.json ${page_sources}
  COMMENT "The page: index.html, its script, style, manifest and icons, the widget's files")
# Last, once the program and every other file are there: the program and its
# WebAssembly in one script, and the service worker with the list of files.
add_custom_command(
  OUTPUT ${page_dir}/program.js ${page_dir}/service-worker.js
  COMMAND ${TRAPEZOID_NODE} ${web_source}/pack.js ${program_dir} ${page_dir} ${page_files} ${widget_files}
  DEPENDS trapezoid ${page_outputs} ${web_source}/pack.js ${web_source}/service-worker.js
  COMMENT "The page: the program in one script, the service worker's list of files")
add_custom_target(page ALL DEPENDS ${page_outputs})
add_custom_target(page_program ALL DEPENDS ${page_dir}/program.js ${page_dir}/service-worker.js)
add_dependencies(trapezoid page)
