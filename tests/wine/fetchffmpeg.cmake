# Fetches the Windows ffmpeg 4.1 (64-bit, built with AviSynth support) of the npm package
# @ffmpeg-installer/win32-x64 from the npm registry once into the folder CACHE:
# CACHE/package/ffmpeg.exe. The tarball is checked against its known SHA-256. Without the
# registry this fails when QUILLMERE_CI is set (CI must run the test), and else says "Skipped
# outside CI", which CTest reports as a skipped test. Run with cmake -DCACHE=<folder> -P.
cmake_minimum_required(VERSION 3.25)
set(url https://registry.npmjs.org/@ffmpeg-installer/win32-x64/-/win32-x64-4.1.0.tgz)
set(sha256 2aa313be3585994d710197bc4196f5fcbb6a1469be1013b24d200e45d773592f)
set(exe ${CACHE}/package/ffmpeg.exe)
if(EXISTS ${exe})
  return()
endif()

function(unavailable why)
  if(DEFINED ENV{QUILLMERE_CI})
    message(FATAL_ERROR "The Windows ffmpeg could not be fetched: ${why}")
  endif()
  message("The Windows ffmpeg could not be fetched: ${why}\n"
          "Skipped outside CI; the test needs the npm registry (${url}).")
  return()
endfunction()

set(tarball ${CACHE}/ffmpeg-installer-win32-x64-4.1.0.tgz)
file(MAKE_DIRECTORY ${CACHE})
file(REMOVE_RECURSE ${CACHE}/package)
file(DOWNLOAD ${url} ${tarball}.part STATUS status TIMEOUT 300)
list(GET status 0 code)
if(NOT code EQUAL 0)
  file(REMOVE ${tarball}.part)
  unavailable("${url}: ${status}")
endif()
file(SHA256 ${tarball}.part got)
if(NOT got STREQUAL sha256)
  file(REMOVE ${tarball}.part)
  unavailable("${url} has the SHA-256 ${got}, not ${sha256}")
endif()
file(RENAME ${tarball}.part ${tarball})
file(ARCHIVE_EXTRACT INPUT ${tarball} DESTINATION ${CACHE})
if(NOT EXISTS ${exe})
  unavailable("${tarball} holds no package/ffmpeg.exe")
endif()
