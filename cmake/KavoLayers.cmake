# The layers and the one direction of their dependencies:
#   windows -> session -> ftp -> net -> platform, and platform <- controls <- windows.
#
# kavo_layer(<target> MAY_LINK <targets...> [CORE_FOLDERS <folders...>])
#   declares what the target may link directly. With CORE_FOLDERS the target
#   is a QtCore-only layer: its files, and every header of the project they
#   include, may include only headers of those folders (none of a window, no
#   layout ui_*.h, none of the platform's GUI part) and, of Qt, only QtCore's.
#   That is checked before the target is built, whenever a file changes.
#
# kavo_check_layers(), once every target exists, fails the configuration when
# a layer links anything it may not, and sets up the include checks.

function(kavo_layer target)
  cmake_parse_arguments(ARG "" "" "MAY_LINK;CORE_FOLDERS" ${ARGN})
  set_property(GLOBAL APPEND PROPERTY KAVO_LAYERS ${target})
  set_property(GLOBAL PROPERTY KAVO_LAYER_${target}_MAY_LINK ${ARG_MAY_LINK})
  set_property(GLOBAL PROPERTY KAVO_LAYER_${target}_CORE_FOLDERS ${ARG_CORE_FOLDERS})
endfunction()

# The headers that a source list's .cpp files implement, relative to the source tree.
function(_kavo_headers_of target out)
  get_target_property(sources ${target} SOURCES)
  get_target_property(dir ${target} SOURCE_DIR)
  set(headers "")
  foreach(source ${sources})
    if(source MATCHES "\\.cpp$")
      string(REGEX REPLACE "\\.cpp$" ".h" header "${dir}/${source}")
      if(EXISTS ${header})
        file(RELATIVE_PATH header ${PROJECT_SOURCE_DIR} ${header})
        list(APPEND headers ${header})
      endif()
    endif()
  endforeach()
  set(${out} ${headers} PARENT_SCOPE)
endfunction()

# The check's command for a core layer, without the files to check
# (-DFILES=a|b|c) and the script (-P cmake/CheckLayerIncludes.cmake).
function(kavo_include_check_command target out)
  get_property(folders GLOBAL PROPERTY KAVO_LAYER_${target}_CORE_FOLDERS)
  _kavo_headers_of(kavo_platform_gui gui_headers)
  get_target_property(qt_dirs Qt6::Core INTERFACE_INCLUDE_DIRECTORIES)
  foreach(dir ${qt_dirs})
    if(dir MATCHES "/QtCore$")
      set(qtcore_dir ${dir})
    endif()
  endforeach()
  string(REPLACE ";" "|" folders "${folders}")
  string(REPLACE ";" "|" gui_headers "${gui_headers}")
  set(${out} ${CMAKE_COMMAND} -DLAYER=${target} -DROOT=${PROJECT_SOURCE_DIR} -DFOLDERS=${folders}
             -DGUI_HEADERS=${gui_headers} -DQTCORE_DIR=${qtcore_dir} PARENT_SCOPE)
endfunction()

function(kavo_check_layers)
  get_property(layers GLOBAL PROPERTY KAVO_LAYERS)
  foreach(target ${layers})
    get_property(allowed GLOBAL PROPERTY KAVO_LAYER_${target}_MAY_LINK)
    get_target_property(direct ${target} LINK_LIBRARIES)
    get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
    foreach(item ${direct} ${interface})
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" item "${item}")
      if(NOT TARGET ${item} OR item IN_LIST allowed)
        continue()
      endif()
      message(FATAL_ERROR "${target} links ${item}, which it may not: it may link only ${allowed} "
                          "(windows -> session -> ftp -> net -> platform, platform <- controls <- windows)")
    endforeach()
  endforeach()

  foreach(target ${layers})
    get_property(folders GLOBAL PROPERTY KAVO_LAYER_${target}_CORE_FOLDERS)
    if(NOT folders)
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    get_target_property(dir ${target} SOURCE_DIR)
    set(files "")
    foreach(source ${sources})
      if(NOT IS_ABSOLUTE ${source})
        set(source ${dir}/${source})
      endif()
      if(EXISTS ${source})
        list(APPEND files ${source})
      endif()
    endforeach()
    # A change to any header the check may reach runs it again.
    set(reachable "")
    foreach(folder ${folders})
      file(GLOB headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.h)
      list(APPEND reachable ${headers})
    endforeach()
    set(stamp ${CMAKE_CURRENT_BINARY_DIR}/layers/${target}.checked)
    string(REPLACE ";" "|" files_arg "${files}")
    kavo_include_check_command(${target} command)
    add_custom_command(
      OUTPUT ${stamp}
      COMMAND ${command} -DFILES=${files_arg} -DSTAMP=${stamp} -P ${PROJECT_SOURCE_DIR}/cmake/CheckLayerIncludes.cmake
      DEPENDS ${files} ${reachable} ${PROJECT_SOURCE_DIR}/cmake/CheckLayerIncludes.cmake
      COMMENT "Checking that ${target} includes only its layers and QtCore"
      VERBATIM)
    add_custom_target(${target}_includes DEPENDS ${stamp})
    add_dependencies(${target} ${target}_includes)
  endforeach()
endfunction()
