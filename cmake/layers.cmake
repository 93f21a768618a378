# The layers of the program as libraries, one for each layer of the list in
# src/CMakeLists.txt (which tools/check-layers reads too), each linked with
# the layers it may call and no others. Their sources are added by the
# folders of their names (target_sources on trapezoid_<layer>).
#
#   trapezoid_layer(<layer> [INTERFACE] [BELOW <layer>...])
#
# makes the library trapezoid_<layer> over the layers BELOW it (a header-only
# layer is INTERFACE). trapezoid_layer_link_checks(), once every source is
# added, makes for each layer with sources an executable, trapezoid_<layer>_link
# (built with the rest), from every object of that layer and of the layers
# below it, and no other object: an executable may leave no symbol undefined,
# so the build fails where a layer calls a function that only a layer above
# it or beside it defines.

define_property(GLOBAL PROPERTY TRAPEZOID_LAYERS
  BRIEF_DOCS "The program's layers, lowest first"
  FULL_DOCS "Each has a library trapezoid_<layer>, made by trapezoid_layer().")

function(trapezoid_layer layer)
  cmake_parse_arguments(PARSE_ARGV 1 arg "INTERFACE" "" "BELOW")
  set(library trapezoid_${layer})
  if(arg_INTERFACE)
    add_library(${library} INTERFACE)
    target_include_directories(${library} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    set(scope INTERFACE)
  else()
    add_library(${library} STATIC)
    target_include_directories(${library} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    set(scope PUBLIC)
  endif()
  foreach(below IN LISTS arg_BELOW)
    if(NOT TARGET trapezoid_${below})
      message(FATAL_ERROR "layer ${layer}: no layer ${below} below it (declare it first)")
    endif()
    target_link_libraries(${library} ${scope} trapezoid_${below})
  endforeach()
  set_target_properties(${library} PROPERTIES TRAPEZOID_BELOW "${arg_BELOW}")
  set_property(GLOBAL APPEND PROPERTY TRAPEZOID_LAYERS ${layer})
endfunction()

# The layer and every layer below it, directly or through others.
function(trapezoid_layer_closure layer out)
  set(closure ${layer})
  get_target_property(below trapezoid_${layer} TRAPEZOID_BELOW)
  foreach(b IN LISTS below)
    trapezoid_layer_closure(${b} sub)
    list(APPEND closure ${sub})
  endforeach()
  list(REMOVE_DUPLICATES closure)
  set(${out} ${closure} PARENT_SCOPE)
endfunction()

function(trapezoid_layer_link_checks)
  set(main ${PROJECT_BINARY_DIR}/layer_link_main.cpp)
  file(CONFIGURE OUTPUT ${main} CONTENT
    "// The link check of a layer: its objects and those below it, nothing run.\nint main() { return 0; }\n")
  get_property(layers GLOBAL PROPERTY TRAPEZOID_LAYERS)
  foreach(layer IN LISTS layers)
    get_target_property(type trapezoid_${layer} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
      continue()
    endif()
    trapezoid_layer_closure(${layer} closure)
    set(objects "")
    foreach(l IN LISTS closure)
      get_target_property(t trapezoid_${l} TYPE)
      if(NOT t STREQUAL "INTERFACE_LIBRARY")
        list(APPEND objects $<TARGET_OBJECTS:trapezoid_${l}>)
      endif()
    endforeach()
    # What the layers link besides each other (threads, the system's).
    set(others "")
    foreach(l IN LISTS closure)
      get_target_property(libraries trapezoid_${l} INTERFACE_LINK_LIBRARIES)
      if(NOT libraries)
        continue()
      endif()
      foreach(library IN LISTS libraries)
        if(NOT library MATCHES "^trapezoid_")
          list(APPEND others ${library})
        endif()
      endforeach()
    endforeach()
    add_executable(trapezoid_${layer}_link ${main} ${objects})
    target_include_directories(trapezoid_${layer}_link PRIVATE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(trapezoid_${layer}_link PRIVATE ${others})
  endforeach()
endfunction()

# Every layer's library.
function(trapezoid_layer_libraries out)
  get_property(layers GLOBAL PROPERTY TRAPEZOID_LAYERS)
  list(TRANSFORM layers PREPEND trapezoid_)
  set(${out} ${layers} PARENT_SCOPE)
endfunction()
