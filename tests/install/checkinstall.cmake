# cmake -DBUILD_DIR=... -DPREFIX=... -DWITH_APP=ON|OFF -DAPP_ID=... -DVERSION_TEXT=...
#       -DBUILD_TYPE=... -P checkinstall.cmake
# Installs BUILD_DIR into the fresh folder PREFIX, then checks that exactly the expected files are
# there, that the installed command line program runs, that a new user of it gets a side-by-side
# batch file from one command with the installed sample presets, that the programs are stripped
# as the build type and --strip say, and, where the tools are on this system, that the desktop
# entry and the AppStream data validate.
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
  share/man/man1/quillmere-cli.1
  share/quillmere/quillmere.prs)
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

# A new user of a per-user install: no settings, no presets of their own, an empty configuration
# folder. The README's command gives a side-by-side script and a batch file with the first
# sample preset, and nothing is written beside the programs.
set(user "${PREFIX}-user")
file(REMOVE_RECURSE "${user}")
file(MAKE_DIRECTORY "${user}/clips")
file(WRITE "${user}/clips/beach_L.avi" "")
file(WRITE "${user}/clips/beach_R.avi" "")
execute_process(
  COMMAND "${CMAKE_COMMAND}" -E env "HOME=${user}/home" "XDG_CONFIG_HOME=${user}/config"
          "${PREFIX}/bin/quillmere-cli" convert --output side-by-side --make-batch-file --no-launch
          --left beach_L.avi --right beach_R.avi
  WORKING_DIRECTORY "${user}/clips"
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
string(REPLACE "/" "\\" clips "Z:${user}/clips")
if(NOT status EQUAL 0 OR NOT errors STREQUAL ""
   OR NOT output STREQUAL "${clips}\\beach_LR.avs\n${clips}\\beach_LR.bat\n")
  fail("the first conversion of a new user ended with ${status}:\n${output}${errors}")
endif()
# Read as bytes: a text read would not keep the CR of each line end.
file(READ "${user}/clips/beach_LR.bat" batch HEX)
set(expected_batch "@echo off\r\nREM Exact versions avisynth 2.5.8 and ffmpeg version 2.5.2 32-bit are required!\r\n\"ffmpeg.exe\" -i \"beach_LR.avs\" -c:v utvideo -c:a pcm_s16le \"beach_LR.avi\"\r\n")
string(HEX "${expected_batch}" expected_batch)
if(NOT batch STREQUAL expected_batch)
  fail("the new user's batch file reads, in hexadecimal:\n${batch}")
endif()
if(EXISTS "${PREFIX}/bin/quillmere.ini" OR EXISTS "${PREFIX}/bin/quillmere.prs")
  fail("the run wrote its settings or presets beside the installed programs")
endif()
file(REMOVE_RECURSE "${user}")

# Stripped as the build type says (Release and MinSizeRel), and always with --strip.
find_program(READELF readelf)
if(READELF)
  function(check_stripped program want)
    execute_process(COMMAND "${READELF}" -S "${program}" OUTPUT_VARIABLE sections)
    if(sections MATCHES "\\.symtab|\\.debug_info")
      set(stripped FALSE)
    else()
      set(stripped TRUE)
    endif()
    if(NOT stripped STREQUAL want)
      fail("${program}: stripped is ${stripped}, expected ${want}")
    endif()
  endfunction()
  if(BUILD_TYPE MATCHES "^(Release|MinSizeRel)$")
    check_stripped("${PREFIX}/bin/quillmere-cli" TRUE)
  else()
    check_stripped("${PREFIX}/bin/quillmere-cli" FALSE)
  endif()
  set(stripped_prefix "${PREFIX}-stripped")
  file(REMOVE_RECURSE "${stripped_prefix}")
  execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${stripped_prefix}"
                          --strip
                  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status EQUAL 0)
    fail("cmake --install --strip failed:\n${output}")
  endif()
  check_stripped("${stripped_prefix}/bin/quillmere-cli" TRUE)
  file(REMOVE_RECURSE "${stripped_prefix}")
else()
  message(STATUS "readelf is not installed: stripping is not checked")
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
  # The installed program by its full path: ~/.local/bin is not on every session's PATH.
  if(NOT exec STREQUAL "Exec=${PREFIX}/bin/quillmere" OR NOT icon STREQUAL "Icon=${APP_ID}")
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

# The uninstall target's script removes exactly what the last install wrote: files of others in
# the same folders stay, and so do the folders that are not Quillmere's own.
set(again "${PREFIX}-again")
file(REMOVE_RECURSE "${again}")
file(WRITE "${again}/bin/other-program" "")
file(WRITE "${again}/share/applications/other.desktop" "")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${again}"
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  fail("cmake --install failed:\n${output}")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -DMANIFEST=${BUILD_DIR}/install_manifest.txt
                        -P "${CMAKE_CURRENT_LIST_DIR}/../../cmake/uninstall.cmake"
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  fail("the uninstall failed:\n${output}")
endif()
file(GLOB_RECURSE left LIST_DIRECTORIES true RELATIVE "${again}" "${again}/*")
list(SORT left)
set(expected_left bin bin/other-program share share/applications
    share/applications/other.desktop share/doc share/man share/man/man1)
if(WITH_APP)
  list(APPEND expected_left share/icons share/icons/hicolor share/icons/hicolor/scalable
       share/icons/hicolor/scalable/apps share/metainfo)
endif()
list(SORT expected_left)
if(NOT left STREQUAL expected_left)
  string(REPLACE ";" "\n  " left_lines "${left}")
  fail("after the uninstall:\n  ${left_lines}")
endif()
file(REMOVE_RECURSE "${again}")
