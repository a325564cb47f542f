# The Windows SDK of a cross build: Qt, FFmpeg and FFTW built for MinGW-w64
# (scripts/build-windows-sdk.sh makes it). Taken from QUILLMERE_WINDOWS_SDK (an unpacked SDK folder
# or its .tar.xz archive; the environment variable of that name gives the default), else from the
# archive in ../shared/windows-sdk beside the source tree, which is checked against its SHA256SUMS
# and unpacked into the build folder. Sets QUILLMERE_WINDOWS_SDK_DIR to the SDK folder, or leaves
# it empty when there is none; a broken SDK stops the configuration with one line.

# The versions this source tree is built and tested with. Qt must be the version of the host's
# Qt tools (moc, rcc, uic), which a cross build of Qt runs.
set(QUILLMERE_SDK_QT_VERSION 6.4.2)
set(QUILLMERE_SDK_AVFORMAT_MAJOR 59)
set(QUILLMERE_SDK_FFTW_VERSION 3.3.10)
set(QUILLMERE_SDK_MAKE_HINT "scripts/build-windows-sdk.sh makes one")

if(NOT DEFINED QUILLMERE_WINDOWS_SDK AND DEFINED ENV{QUILLMERE_WINDOWS_SDK})
  set(QUILLMERE_WINDOWS_SDK "$ENV{QUILLMERE_WINDOWS_SDK}")
endif()
set(QUILLMERE_WINDOWS_SDK "${QUILLMERE_WINDOWS_SDK}" CACHE STRING
    "The Windows SDK: its unpacked windows-sdk folder or its .tar.xz archive (empty: the archive in ../shared/windows-sdk when there is one; none: no SDK)")

# Stops the configuration with one line (a leading blank keeps CMake from wrapping it).
function(quillmere_sdk_fail text)
  message(FATAL_ERROR " Windows SDK: ${text}")
endfunction()

# Unpacks `archive` into the build folder once; a folder left half-unpacked by a run that was
# cut short is unpacked again (the stamp is written last). Returns the windows-sdk folder in `out`.
function(quillmere_sdk_unpack archive out)
  get_filename_component(name "${archive}" NAME)
  string(REGEX REPLACE "\\.tar\\.xz$" "" stem "${name}")
  set(target "${CMAKE_BINARY_DIR}/${stem}")
  file(SHA256 "${archive}" sum)
  set(stamp "${target}/unpacked.sha256")
  set(done "")
  if(EXISTS "${stamp}")
    file(READ "${stamp}" done)
  endif()
  if(NOT done STREQUAL sum)
    message(STATUS "Unpacking the Windows SDK ${name} into ${target}")
    file(REMOVE_RECURSE "${target}")
    file(ARCHIVE_EXTRACT INPUT "${archive}" DESTINATION "${target}")
    if(NOT IS_DIRECTORY "${target}/windows-sdk")
      quillmere_sdk_fail("${archive} holds no windows-sdk folder; ${QUILLMERE_SDK_MAKE_HINT}")
    endif()
    file(WRITE "${stamp}" "${sum}")
  endif()
  set(${out} "${target}/windows-sdk" PARENT_SCOPE)
endfunction()

# The archive in ../shared/windows-sdk, checked against the SHA256SUMS beside it.
function(quillmere_sdk_shared_archive out)
  set(${out} "" PARENT_SCOPE)
  get_filename_component(shared "${PROJECT_SOURCE_DIR}/../shared/windows-sdk" ABSOLUTE)
  file(GLOB archives "${shared}/quillmere-windows-sdk-*.tar.xz")
  if(NOT archives)
    return()
  endif()
  # The newest one, by the date in its name.
  list(SORT archives)
  list(POP_BACK archives archive)
  get_filename_component(name "${archive}" NAME)
  if(NOT EXISTS "${shared}/SHA256SUMS")
    quillmere_sdk_fail("${shared}/SHA256SUMS is missing, so ${name} cannot be checked; copy it from where the archive came from")
  endif()
  file(STRINGS "${shared}/SHA256SUMS" lines REGEX "[ *]${name}$")
  if(NOT lines)
    quillmere_sdk_fail("${shared}/SHA256SUMS has no line for ${name}; copy the archive and its SHA256SUMS again")
  endif()
  list(GET lines 0 line)
  string(REGEX MATCH "^[0-9a-fA-F]+" expected "${line}")
  string(TOLOWER "${expected}" expected)
  file(SHA256 "${archive}" actual)
  if(NOT actual STREQUAL expected)
    quillmere_sdk_fail("${archive} does not match its SHA256SUMS (a broken or partial copy); copy it again")
  endif()
  set(${out} "${archive}" PARENT_SCOPE)
endfunction()

# The first x.y.z version on the line of `file` that matches `regex`, into `out`.
function(quillmere_sdk_version file regex out)
  file(STRINGS "${file}" line REGEX "${regex}")
  string(REGEX MATCH "[0-9]+\\.[0-9]+\\.[0-9]+" version "${line}")
  set(${out} "${version}" PARENT_SCOPE)
endfunction()

# Stops with one line when a part of `sdk` is missing or has another version than this tree needs.
function(quillmere_sdk_check sdk)
  foreach(part
      lib/cmake/Qt6/Qt6Config.cmake
      lib/cmake/Qt6/Qt6ConfigVersionImpl.cmake
      lib/cmake/Qt6Widgets/Qt6WidgetsConfig.cmake
      lib/cmake/Qt6Svg/Qt6SvgConfig.cmake
      lib/cmake/Qt6Concurrent/Qt6ConcurrentConfig.cmake
      lib/cmake/Qt6Test/Qt6TestConfig.cmake
      lib/pkgconfig/libavformat.pc
      lib/pkgconfig/libavcodec.pc
      lib/pkgconfig/fftw3f.pc
      bin/Qt6Core.dll
      bin/avformat-${QUILLMERE_SDK_AVFORMAT_MAJOR}.dll
      bin/libfftw3f-3.dll
      bin/libstdc++-6.dll
      plugins/platforms/qwindows.dll
      plugins/platforms/qoffscreen.dll
      plugins/styles/qwindowsvistastyle.dll
      licenses)
    if(NOT EXISTS "${sdk}/${part}")
      quillmere_sdk_fail("${sdk}/${part} is missing (an incomplete SDK); unpack the archive again or make a new one (${QUILLMERE_SDK_MAKE_HINT})")
    endif()
  endforeach()
  quillmere_sdk_version("${sdk}/lib/cmake/Qt6/Qt6ConfigVersionImpl.cmake"
                        "set\\(PACKAGE_VERSION \"" qt_version)
  if(NOT qt_version STREQUAL QUILLMERE_SDK_QT_VERSION)
    quillmere_sdk_fail("${sdk} has Qt ${qt_version}, this build needs Qt ${QUILLMERE_SDK_QT_VERSION} (the version of the host's Qt tools); ${QUILLMERE_SDK_MAKE_HINT}")
  endif()
  quillmere_sdk_version("${sdk}/lib/pkgconfig/fftw3f.pc" "^Version:" fftw_version)
  if(NOT fftw_version STREQUAL QUILLMERE_SDK_FFTW_VERSION)
    quillmere_sdk_fail("${sdk} has FFTW ${fftw_version}, this build needs FFTW ${QUILLMERE_SDK_FFTW_VERSION}; ${QUILLMERE_SDK_MAKE_HINT}")
  endif()
  # The host tools of the same Qt version.
  set(host_version_file "${QT_HOST_PATH_CMAKE_DIR}/Qt6/Qt6ConfigVersionImpl.cmake")
  if(NOT EXISTS "${host_version_file}")
    quillmere_sdk_fail("the host's Qt ${QUILLMERE_SDK_QT_VERSION} tools are missing (${host_version_file}); install qt6-base-dev and qt6-base-dev-tools")
  endif()
  quillmere_sdk_version("${host_version_file}" "set\\(PACKAGE_VERSION \"" host_version)
  if(NOT host_version STREQUAL QUILLMERE_SDK_QT_VERSION)
    quillmere_sdk_fail("the host's Qt tools are version ${host_version}, the SDK's Qt is ${QUILLMERE_SDK_QT_VERSION}; install Qt ${QUILLMERE_SDK_QT_VERSION}'s qt6-base-dev-tools or make an SDK of the host's version")
  endif()
endfunction()

set(QT_HOST_PATH /usr CACHE PATH "The host's Qt (its moc, rcc and uic run in a cross build)")
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake CACHE PATH
    "The CMake packages of the host's Qt")

set(QUILLMERE_WINDOWS_SDK_DIR "")
if(QUILLMERE_WINDOWS_SDK STREQUAL "none")
  # Asked for a build without the SDK.
elseif(QUILLMERE_WINDOWS_SDK)
  get_filename_component(given "${QUILLMERE_WINDOWS_SDK}" ABSOLUTE BASE_DIR "${PROJECT_SOURCE_DIR}")
  if(IS_DIRECTORY "${given}")
    set(QUILLMERE_WINDOWS_SDK_DIR "${given}")
  elseif(EXISTS "${given}" AND given MATCHES "\\.tar\\.xz$")
    quillmere_sdk_unpack("${given}" QUILLMERE_WINDOWS_SDK_DIR)
  else()
    quillmere_sdk_fail("QUILLMERE_WINDOWS_SDK names ${given}, which is no SDK folder and no .tar.xz archive; ${QUILLMERE_SDK_MAKE_HINT}")
  endif()
else()
  quillmere_sdk_shared_archive(archive)
  if(archive)
    quillmere_sdk_unpack("${archive}" QUILLMERE_WINDOWS_SDK_DIR)
  endif()
endif()

# Kept for scripts/package-windows.sh.
set(QUILLMERE_WINDOWS_SDK_DIR "${QUILLMERE_WINDOWS_SDK_DIR}" CACHE INTERNAL "The Windows SDK folder in use")
if(QUILLMERE_WINDOWS_SDK_DIR)
  quillmere_sdk_check("${QUILLMERE_WINDOWS_SDK_DIR}")
  message(STATUS "Windows SDK: ${QUILLMERE_WINDOWS_SDK_DIR}")
  # FFmpeg decodes PNG pictures only when it was built with zlib (an SDK made before
  # build-windows-sdk.sh took zlib from libz-mingw-w64-dev was not).
  file(STRINGS "${QUILLMERE_WINDOWS_SDK_DIR}/lib/pkgconfig/libavcodec.pc" avcodec_private
       REGEX "^Libs.private:")
  if(avcodec_private MATCHES "(^| )-lz( |$)")
    set(QUILLMERE_WINDOWS_SDK_PNG ON)
  else()
    set(QUILLMERE_WINDOWS_SDK_PNG OFF)
    message(STATUS "The Windows SDK's FFmpeg has no zlib, so no PNG decoder: the tests of PNG picture sequences are left out of the Windows test run")
  endif()
  list(APPEND CMAKE_FIND_ROOT_PATH "${QUILLMERE_WINDOWS_SDK_DIR}")
  list(APPEND CMAKE_PREFIX_PATH "${QUILLMERE_WINDOWS_SDK_DIR}")
  # Only the SDK's pkg-config files, never the host's.
  set(ENV{PKG_CONFIG_LIBDIR} "${QUILLMERE_WINDOWS_SDK_DIR}/lib/pkgconfig")
  set(ENV{PKG_CONFIG_PATH} "")
  set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
endif()

# The programs and tests find the SDK's DLLs and Qt plug-ins beside them, as an installed copy
# does.
if(QUILLMERE_WINDOWS_SDK_DIR)
  file(GLOB sdk_dlls "${QUILLMERE_WINDOWS_SDK_DIR}/bin/*.dll")
  file(COPY ${sdk_dlls} DESTINATION "${CMAKE_BINARY_DIR}/bin")
  foreach(plugins platforms styles imageformats iconengines)
    if(IS_DIRECTORY "${QUILLMERE_WINDOWS_SDK_DIR}/plugins/${plugins}")
      file(COPY "${QUILLMERE_WINDOWS_SDK_DIR}/plugins/${plugins}" DESTINATION "${CMAKE_BINARY_DIR}/bin")
    endif()
  endforeach()
endif()
