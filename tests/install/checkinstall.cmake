# cmake -DBUILD_DIR=... -DPREFIX=... -DWITH_APP=ON|OFF -DAPP_ID=... -DVERSION_TEXT=...
#       -P checkinstall.cmake
# Installs BUILD_DIR into the fresh folder PREFIX, then checks that exactly the expected files are
# there, that the installed command line program runs, and, where the tools are on this system,
# that the desktop entry and the AppStream data validate.
function(fail message)
  message(FATAL_ERROR "${message}")
endfunction()

file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  fail("cmake --install failed:\n${output}")
endif()

set(expected
  bin/quillmere-cli
  share/doc/quillmere/LICENSE
  share/doc/quillmere/README.md
  share/man/man1/quillmere-cli.1)
if(WITH_APP)
  list(APPEND expected
    bin/quillmere
    share/applications/${APP_ID}.desktop
    share/icons/hicolor/scalable/apps/${APP_ID}.svg
    share/metainfo/${APP_ID}.metainfo.xml)
endif()
list(SORT expected)
file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE "${PREFIX}" "${PREFIX}/*")
list(SORT installed)
if(NOT installed STREQUAL expected)
  string(REPLACE ";" "\n  " installed_lines "${installed}")
  string(REPLACE ";" "\n  " expected_lines "${expected}")
  fail("installed tree:\n  ${installed_lines}\nexpected:\n  ${expected_lines}")
endif()

# The licence is the GPL, version 3, in full.
file(READ "${PREFIX}/share/doc/quillmere/LICENSE" licence)
if(NOT licence MATCHES "GNU GENERAL PUBLIC LICENSE[ \n]+Version 3, 29 June 2007"
   OR NOT licence MATCHES "END OF TERMS AND CONDITIONS")
  fail("LICENSE is not the text of the GPL, version 3")
endif()

execute_process(COMMAND "${PREFIX}/bin/quillmere-cli" --version
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT status EQUAL 0 OR NOT output STREQUAL "quillmere-cli ${VERSION_TEXT}\n")
  fail("installed quillmere-cli --version gave ${status}: ${output}${errors}")
endif()

# The man page covers every option of the help and has no markup faults.
set(manpage "${PREFIX}/share/man/man1/quillmere-cli.1")
file(READ "${manpage}" manual)
string(REPLACE "\\-" "-" manual "${manual}")
set(options "")
foreach(command IN ITEMS convert offset)
  execute_process(COMMAND "${PREFIX}/bin/quillmere-cli" ${command} --help OUTPUT_VARIABLE help)
  string(REGEX MATCHALL "--[a-z-]+" found "${help}")
  list(APPEND options ${found})
endforeach()
list(APPEND options --version)
foreach(option IN LISTS options)
  string(FIND "${manual}" "${option}" at)
  if(at EQUAL -1)
    fail("the man page does not describe ${option}")
  endif()
endforeach()
find_program(GROFF groff)
if(GROFF)
  execute_process(COMMAND "${GROFF}" -man -ww -z "${manpage}"
                  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status EQUAL 0 OR NOT output STREQUAL "")
    fail("groff finds faults in the man page:\n${output}")
  endif()
endif()

if(WITH_APP)
  set(desktop "${PREFIX}/share/applications/${APP_ID}.desktop")
  file(STRINGS "${desktop}" exec REGEX "^Exec=")
  file(STRINGS "${desktop}" icon REGEX "^Icon=")
  if(NOT exec STREQUAL "Exec=quillmere" OR NOT icon STREQUAL "Icon=${APP_ID}")
    fail("the desktop entry starts \"${exec}\" with \"${icon}\"")
  endif()
  find_program(DESKTOP_FILE_VALIDATE desktop-file-validate)
  if(DESKTOP_FILE_VALIDATE)
    execute_process(COMMAND "${DESKTOP_FILE_VALIDATE}" "${desktop}"
                    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT status EQUAL 0 OR NOT output STREQUAL "")
      fail("desktop-file-validate:\n${output}")
    endif()
  else()
    message(STATUS "desktop-file-validate is not installed: the desktop entry is not validated")
  endif()
  find_program(APPSTREAMCLI appstreamcli)
  if(APPSTREAMCLI)
    execute_process(
      COMMAND "${APPSTREAMCLI}" validate --no-net "${PREFIX}/share/metainfo/${APP_ID}.metainfo.xml"
      RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT status EQUAL 0)
      fail("appstreamcli validate:\n${output}")
    endif()
  else()
    message(STATUS "appstreamcli is not installed: the AppStream data is not validated")
  endif()
endif()
