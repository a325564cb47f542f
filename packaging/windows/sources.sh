#!/bin/sh
# Prints SOURCES.txt of the Windows packages: which libraries they carry, under which licence, and
# where their sources are (as the LGPL and the GPL ask). $1: the Windows SDK folder.
set -eu
sdk=$1
stamp=""
if [ -f "$sdk/quillmere-sdk.version" ]; then
  stamp=$(cat "$sdk/quillmere-sdk.version")
fi
cat <<TEXT
Libraries carried by this copy of Quillmere, and where to get their sources
==========================================================================

Quillmere itself is free software under the GNU General Public License, version 3 (LICENSE.txt).
Its sources, and the script that builds the libraries below (scripts/build-windows-sdk.sh), are in
its source repository.${stamp:+ Windows SDK: $stamp.}

Each library is a separate DLL; you may replace it with your own build of the same version. The
licence texts are in the folder named after the library. When a version has left Debian's pool,
https://snapshot.debian.org/package/<source package>/<version>/ keeps it.

Qt 6.4.2 (Qt6Core, Qt6Gui, Qt6Widgets, platforms/qwindows.dll and styles/qwindowsvistastyle.dll
from qtbase; Qt6Svg from qtsvg) - GNU LGPL version 3 (qtbase/, qtsvg/)
  Debian source package qt6-base 6.4.2+dfsg-10:
    https://deb.debian.org/debian/pool/main/q/qt6-base/qt6-base_6.4.2+dfsg-10.dsc
    (or: apt-get source qt6-base=6.4.2+dfsg-10), with Debian's security patches
    cve-2023-24607, cve-2023-32762, cve-2023-32763 and cve-2023-33285 and the small build patch
    in scripts/build-windows-sdk.sh
  qtsvg 6.4.2: https://download.qt.io/archive/qt/6.4/6.4.2/submodules/qtsvg-everywhere-src-6.4.2.tar.xz
    (the same release as Debian's qt6-svg 6.4.2; git tag v6.4.2 of https://code.qt.io/qt/qtsvg.git)

FFmpeg 5.1.9 (avformat-59.dll, avcodec-59.dll, avutil-57.dll, swresample-4.dll, swscale-6.dll)
  - GNU LGPL version 2.1 or later (ffmpeg/COPYING.LGPLv2.1); built without --enable-gpl and
  without --enable-nonfree
  Debian source package ffmpeg 7:5.1.9-0+deb12u1:
    https://deb.debian.org/debian/pool/main/f/ffmpeg/ffmpeg_5.1.9-0+deb12u1.dsc
    (or: apt-get source ffmpeg=7:5.1.9-0+deb12u1)

FFTW 3.3.10 (libfftw3f-3.dll) - GNU GPL version 2 or later (fftw/COPYING), used here under
  version 3, the licence of Quillmere
  Debian source package fftw3 3.3.10-1:
    https://deb.debian.org/debian/pool/main/f/fftw3/fftw3_3.3.10-1.dsc
    (or: apt-get source fftw3=3.3.10-1)

GCC 12 runtime (libstdc++-6.dll, libgcc_s_seh-1.dll) - GNU GPL version 3 with the GCC Runtime
  Library Exception; winpthreads (libwinpthread-1.dll) - MIT licence (mingw-w64-runtime/)
  Debian source packages gcc-mingw-w64 12.2.0-14+deb12u1+25.2 and mingw-w64 10.0.0-3:
    apt-get source gcc-mingw-w64=12.2.0-14+deb12u1+25.2 mingw-w64=10.0.0-3
TEXT
if [ -f "$sdk/bin/zlib1.dll" ]; then
  cat <<TEXT

zlib (zlib1.dll, used by FFmpeg) - zlib licence (zlib/)
  Debian source package zlib (binary package libz-mingw-w64):
    apt-get source zlib
TEXT
fi
