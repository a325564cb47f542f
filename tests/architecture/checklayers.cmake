cmake_minimum_required(VERSION 3.25)
# Fails when a source includes a folder that the table of docs/ARCHITECTURE.md does not let its
# folder use, when a folder other than app/ includes a Qt header, or when a source of app/ other
# than those the document names includes a Qt header that writes files or starts programs.
# Run with -DSOURCE_DIR=<the repository>.
file(STRINGS "${SOURCE_DIR}/docs/ARCHITECTURE.md" rows REGEX "^\\| `[a-z]+/` \\|")
if(NOT rows)
  message(FATAL_ERROR "docs/ARCHITECTURE.md has no table of folders")
endif()
set(folders "")
foreach(row IN LISTS rows)
  string(REGEX MATCH "^\\| `([a-z]+)/` \\|([^|]*)\\|" matched "${row}")
  set(folder "${CMAKE_MATCH_1}")
  string(REGEX REPLACE "[ ,]+" ";" uses "${CMAKE_MATCH_2}")
  list(REMOVE_ITEM uses "")
  list(APPEND folders ${folder})
  set(allowed_${folder} ${folder} ${uses})
endforeach()

# Qt's headers that write files, start programs or hand files to the desktop, and the sources of
# app/ that docs/ARCHITECTURE.md lets include them.
set(qt_outside QDesktopServices QFile QSaveFile QProcess QTemporaryDir QTemporaryFile QImageWriter)
set(qt_outside_allowed app/prompts.cpp app/queuepanel.cpp app/screenshot.cpp
    app/windows/makeicon.cpp)

set(faults "")
foreach(folder IN LISTS folders)
  if(NOT IS_DIRECTORY "${SOURCE_DIR}/${folder}")
    string(APPEND faults "\n  the table names ${folder}/, which does not exist")
    continue()
  endif()
  file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/${folder}/*.cpp"
       "${SOURCE_DIR}/${folder}/*.h")
  foreach(source IN LISTS sources)
    file(STRINGS "${SOURCE_DIR}/${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    foreach(line IN LISTS includes)
      if(line MATCHES "#[ \t]*include[ \t]*\"([a-z]+)/")
        set(used "${CMAKE_MATCH_1}")
        if(used IN_LIST folders AND NOT used IN_LIST allowed_${folder})
          string(APPEND faults "\n  ${source}: ${line} (${folder}/ may not use ${used}/)")
        endif()
      elseif(line MATCHES "#[ \t]*include[ \t]*<Q" AND NOT folder STREQUAL "app")
        string(APPEND faults "\n  ${source}: ${line} (only app/ includes Qt)")
      elseif(line MATCHES "#[ \t]*include[ \t]*<(Q[A-Za-z]+)>" AND CMAKE_MATCH_1 IN_LIST qt_outside
             AND NOT source IN_LIST qt_outside_allowed)
        string(APPEND faults "\n  ${source}: ${line} (only platform/ touches the disk or starts a "
               "process; see docs/ARCHITECTURE.md for the exceptions)")
      endif()
    endforeach()
  endforeach()
endforeach()

# Every folder with a library of its own is in the table.
file(GLOB tops RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*/CMakeLists.txt")
foreach(top IN LISTS tops)
  get_filename_component(folder "${top}" DIRECTORY)
  file(STRINGS "${SOURCE_DIR}/${top}" libraries REGEX "add_library\\(quillmere_${folder} ")
  if(libraries AND NOT folder IN_LIST folders)
    string(APPEND faults "\n  ${folder}/ builds a library but has no row in docs/ARCHITECTURE.md")
  endif()
endforeach()

if(faults)
  message(FATAL_ERROR "Includes against docs/ARCHITECTURE.md:${faults}")
endif()
list(LENGTH folders count)
message(STATUS "${count} folders checked against docs/ARCHITECTURE.md")
