# Fails when a file of a QtCore-only layer, or a header of the project that it
# includes (however deep), includes something above the layer: a header outside
# the layer's folders (a window's, a control's), a layout (ui_*.h), a header of
# the platform's GUI part, or a Qt header that is not QtCore's. On success it
# touches STAMP, when given.
#
#   cmake -DLAYER=kavo_session -DROOT=<source tree> -DFOLDERS=platform|net|ftp|session
#         -DGUI_HEADERS=platform/Icons.h|... -DQTCORE_DIR=<Qt's QtCore include folder>
#         -DFILES=<absolute paths>|... [-DSTAMP=<file>] -P CheckLayerIncludes.cmake

cmake_minimum_required(VERSION 3.25)

foreach(list FOLDERS GUI_HEADERS FILES)
  string(REPLACE "|" ";" ${list} "${${list}}")
endforeach()

set(problems "")
set(seen "")
set(pending ${FILES})
while(pending)
  list(POP_FRONT pending file)
  if(file IN_LIST seen)
    continue()
  endif()
  list(APPEND seen ${file})
  file(RELATIVE_PATH shown ${ROOT} ${file})
  get_filename_component(here ${file} DIRECTORY)
  file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(line ${includes})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*([<\"])([^>\"]*)[>\"].*$" "\\1;\\2" parts "${line}")
    list(GET parts 0 quote)
    list(GET parts 1 name)
    if(quote STREQUAL "<")
      # Of Qt, QtCore's headers only: <QString>, <QtCore/QString>.
      if(name MATCHES "^Qt[A-Za-z]*/" AND NOT name MATCHES "^QtCore/")
        list(APPEND problems "${shown} includes <${name}>, which is not QtCore's")
      elseif(name MATCHES "^Q[A-Z][A-Za-z]*$" AND NOT EXISTS ${QTCORE_DIR}/${name})
        list(APPEND problems "${shown} includes <${name}>, which is not QtCore's")
      endif()
      continue()
    endif()
    get_filename_component(base ${name} NAME)
    if(base MATCHES "^ui_")
      list(APPEND problems "${shown} includes \"${name}\", a window's layout")
      continue()
    endif()
    # A name without a folder is a header beside the file.
    if(NOT name MATCHES "/")
      file(RELATIVE_PATH name ${ROOT} ${here}/${name})
    endif()
    string(REGEX REPLACE "/.*$" "" folder "${name}")
    if(NOT folder IN_LIST FOLDERS)
      list(JOIN FOLDERS "/, " may)
      list(APPEND problems "${shown} includes \"${name}\": ${LAYER} may include only ${may}/ and QtCore")
    elseif(name IN_LIST GUI_HEADERS)
      list(APPEND problems "${shown} includes \"${name}\", of the platform's GUI part")
    elseif(EXISTS ${ROOT}/${name})
      list(APPEND pending ${ROOT}/${name})
    endif()
  endforeach()
endwhile()

if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "${LAYER} reaches above its layer (windows -> session -> ftp -> net -> platform):\n  ${text}")
endif()
if(STAMP)
  file(TOUCH ${STAMP})
endif()
