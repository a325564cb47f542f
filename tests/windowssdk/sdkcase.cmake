cmake_minimum_required(VERSION 3.25)
# One case of how the Windows build finds and checks its SDK (cmake/windowssdk.cmake), on a small
# made-up SDK: a source tree WORK/src with WORK/shared/windows-sdk beside it, a build folder
# WORK/build. Prints "SDK: <folder>" or "SDK: none"; a case the build must refuse stops with the
# one line the build would print.
# Run with cmake -DSOURCE_DIR=<repository> -DWORK=<folder> -DCASE=<name> -P.
file(REMOVE_RECURSE "${WORK}")
set(src "${WORK}/src")
set(shared "${WORK}/shared/windows-sdk")
set(host "${WORK}/host-qt")
file(MAKE_DIRECTORY "${src}" "${shared}" "${WORK}/build")

# A made-up SDK folder with every part the build checks, of the versions it needs.
function(make_sdk root qt_version fftw_version)
  foreach(part
      lib/cmake/Qt6/Qt6Config.cmake
      lib/cmake/Qt6Widgets/Qt6WidgetsConfig.cmake
      lib/cmake/Qt6Svg/Qt6SvgConfig.cmake
      lib/cmake/Qt6Concurrent/Qt6ConcurrentConfig.cmake
      lib/cmake/Qt6Test/Qt6TestConfig.cmake
      lib/pkgconfig/libavformat.pc
      lib/pkgconfig/libavcodec.pc
      bin/Qt6Core.dll
      bin/avformat-59.dll
      bin/libfftw3f-3.dll
      bin/libstdc++-6.dll
      plugins/platforms/qwindows.dll
      plugins/platforms/qoffscreen.dll
      plugins/styles/qwindowsvistastyle.dll
      licenses/qtbase/LGPL-3.0-only.txt)
    file(WRITE "${root}/${part}" "")
  endforeach()
  file(WRITE "${root}/lib/cmake/Qt6/Qt6ConfigVersionImpl.cmake"
       "set(PACKAGE_VERSION \"${qt_version}\")\n")
  file(WRITE "${root}/lib/pkgconfig/fftw3f.pc" "Name: FFTW\nVersion: ${fftw_version}\n")
endfunction()

# The archive of a made-up SDK in the shared folder, with its SHA256SUMS.
function(make_shared_archive)
  make_sdk("${WORK}/pack/windows-sdk" 6.4.2 3.3.10)
  set(archive "${shared}/quillmere-windows-sdk-x86_64-w64-mingw32-20261213.tar.xz")
  execute_process(COMMAND ${CMAKE_COMMAND} -E chdir "${WORK}/pack"
                          ${CMAKE_COMMAND} -E tar cJf "${archive}" windows-sdk
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cannot pack the made-up SDK")
  endif()
  file(SHA256 "${archive}" sum)
  file(WRITE "${shared}/SHA256SUMS"
       "${sum}  quillmere-windows-sdk-x86_64-w64-mingw32-20261213.tar.xz\n")
endfunction()

file(WRITE "${host}/Qt6/Qt6ConfigVersionImpl.cmake" "set(PACKAGE_VERSION \"6.4.2\")\n")
set(QT_HOST_PATH_CMAKE_DIR "${host}")

if(CASE STREQUAL "none")
  set(QUILLMERE_WINDOWS_SDK none)
elseif(CASE STREQUAL "nothing_beside")
  # No SDK given and none in the shared folder.
elseif(CASE STREQUAL "folder")
  make_sdk("${WORK}/given" 6.4.2 3.3.10)
  set(QUILLMERE_WINDOWS_SDK "${WORK}/given")
elseif(CASE STREQUAL "folder_missing_plugin")
  make_sdk("${WORK}/given" 6.4.2 3.3.10)
  file(REMOVE "${WORK}/given/plugins/platforms/qwindows.dll")
  set(QUILLMERE_WINDOWS_SDK "${WORK}/given")
elseif(CASE STREQUAL "folder_other_qt")
  make_sdk("${WORK}/given" 6.5.3 3.3.10)
  set(QUILLMERE_WINDOWS_SDK "${WORK}/given")
elseif(CASE STREQUAL "folder_other_fftw")
  make_sdk("${WORK}/given" 6.4.2 3.3.8)
  set(QUILLMERE_WINDOWS_SDK "${WORK}/given")
elseif(CASE STREQUAL "host_other_qt")
  make_sdk("${WORK}/given" 6.4.2 3.3.10)
  file(WRITE "${host}/Qt6/Qt6ConfigVersionImpl.cmake" "set(PACKAGE_VERSION \"6.6.1\")\n")
  set(QUILLMERE_WINDOWS_SDK "${WORK}/given")
elseif(CASE STREQUAL "no_such_path")
  set(QUILLMERE_WINDOWS_SDK "${WORK}/nowhere")
elseif(CASE STREQUAL "shared")
  make_shared_archive()
elseif(CASE STREQUAL "shared_half_unpacked")
  # A run cut short left part of the SDK in the build folder, and no stamp: it is unpacked again.
  make_shared_archive()
  file(WRITE "${WORK}/build/quillmere-windows-sdk-x86_64-w64-mingw32-20261213/windows-sdk/bin/Qt6Core.dll" "")
elseif(CASE STREQUAL "shared_bad_sum")
  make_shared_archive()
  file(APPEND "${shared}/quillmere-windows-sdk-x86_64-w64-mingw32-20261213.tar.xz" "x")
elseif(CASE STREQUAL "shared_no_sums")
  make_shared_archive()
  file(REMOVE "${shared}/SHA256SUMS")
else()
  message(FATAL_ERROR "no case ${CASE}")
endif()

set(PROJECT_SOURCE_DIR "${src}")
set(CMAKE_BINARY_DIR "${WORK}/build")
include("${SOURCE_DIR}/cmake/windowssdk.cmake")
if(QUILLMERE_WINDOWS_SDK_DIR)
  # What the build puts beside the programs.
  foreach(file bin/Qt6Core.dll bin/platforms/qwindows.dll bin/styles/qwindowsvistastyle.dll)
    if(NOT EXISTS "${CMAKE_BINARY_DIR}/${file}")
      message(FATAL_ERROR "the SDK's ${file} was not put beside the programs")
    endif()
  endforeach()
  file(RELATIVE_PATH shown "${WORK}" "${QUILLMERE_WINDOWS_SDK_DIR}")
  message("SDK: ${shown}")
else()
  message("SDK: none")
endif()
