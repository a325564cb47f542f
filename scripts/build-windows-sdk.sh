#!/usr/bin/env bash
# Builds the Windows SDK of Quillmere (x86_64-w64-mingw32) from Debian 12 (bookworm) source
# packages with Debian's MinGW-w64 cross compilers: Qt 6.4.2 (qtbase + qtsvg), FFmpeg 5.1 (LGPL
# build, its libraries as DLLs), FFTW 3.3.10 (float + double), plus the MinGW runtime DLLs and the
# licence texts. The Windows build (cmake --preset windows-mingw) takes the archive it makes
# through QUILLMERE_WINDOWS_SDK, or from ../shared/windows-sdk beside the source tree. A full run
# takes about an hour on two cores, three quarters of it qtbase; everyday builds and CI use the
# prebuilt archive, this script is for making a new one.
#
# Usage:
#   scripts/build-windows-sdk.sh <workdir> [<prefix>] [<outdir>]
#     <workdir>  scratch folder: src/, build/, logs/, debsrc/ are created in it
#     <prefix>   install prefix (default: <workdir>/prefix); start with an empty one
#     <outdir>   where the tarball and SHA256SUMS go (default: <workdir>/out)
#
# The sources come through the ordinary apt-get source, with a deb-src list of this script's own
# (in <workdir>/debsrc, passed with -o Dir::Etc::SourceParts=... -o Dir::State::Lists=...), so the
# system's apt set-up stays as it is. apt checks them against Debian's signed indexes.
#
# Reproducible: the versions are pinned below, the archive's file times, owners and order are fixed
# (SOURCE_DATE_EPOCH, from SDK_DATE), and the SDK carries a version stamp,
# windows-sdk/quillmere-sdk.version, naming the date and every version it was built from.
#
# Environment (all optional):
#   JOBS=<n>          parallel compile jobs (default: nproc)
#   STAGES="..."      subset of: tools fetch unpack qtbase qtsvg ffmpeg fftw post pack
#                     (default: all, in that order)
#   QTSVG_SRC=<path>  qtsvg 6.4.2 source (tarball or directory) to use when the
#                     archive does not serve qt6-svg_6.4.2.orig.tar.xz
#   SDK_DATE=YYYYMMDD date in the tarball name and the stamp (default: today, UTC)
#   QTBASE_DEB, QTSVG_DEB, FFMPEG_DEB, FFTW_DEB  override the pinned Debian
#                     versions (e.g. after a security update replaced one)
#
# Needs Debian 12 with these packages installed (the "tools" stage only checks):
#   g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-tools
#   binutils-mingw-w64-x86-64 cmake ninja-build nasm pkg-config make perl python3
#   xz-utils dpkg-dev qt6-base-dev qt6-base-dev-tools (host Qt 6.4.2 = QT_HOST_PATH)
#   libz-mingw-w64-dev (zlib for FFmpeg: PNG pictures, compressed Matroska tracks)
set -euo pipefail

# ---- pinned versions -------------------------------------------------------
QTBASE_DEB=${QTBASE_DEB:-6.4.2+dfsg-10}
QTSVG_DEB=${QTSVG_DEB:-6.4.2-2}
FFMPEG_DEB=${FFMPEG_DEB:-7:5.1.9-0+deb12u1}   # epoch 7
FFTW_DEB=${FFTW_DEB:-3.3.10-1}
QT_VERSION=6.4.2
FFMPEG_DEB_NOEPOCH=${FFMPEG_DEB#*:}
FFMPEG_VERSION=${FFMPEG_DEB_NOEPOCH%%-*}
FFTW_VERSION=${FFTW_DEB%%-*}
# Debian patches applied to qtbase (security fixes; the Debian-specific
# packaging patches are Linux-only and are not applied).
QTBASE_PATCHES="cve-2023-32762.diff cve-2023-32763.diff cve-2023-33285.diff cve-2023-24607.patch"

HOST_QT=/usr
HOST_QT_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
TRIPLE=x86_64-w64-mingw32

if [ $# -lt 1 ]; then
  sed -n '2,/^set -euo/p' "$0" | sed '$d'; exit 2
fi
WORK=$(realpath -m "$1")
PREFIX=$(realpath -m "${2:-$WORK/prefix}")
OUT=$(realpath -m "${3:-$WORK/out}")
JOBS=${JOBS:-$(nproc)}
STAGES=${STAGES:-"tools fetch unpack qtbase qtsvg ffmpeg fftw post pack"}
SDK_DATE=${SDK_DATE:-$(date -u +%Y%m%d)}
SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(date -u -d "$SDK_DATE" +%s)}
export SOURCE_DATE_EPOCH
SRC=$WORK/src BLD=$WORK/build LOGS=$WORK/logs
TOOLCHAIN=$PREFIX/lib/cmake/$TRIPLE.toolchain.cmake
mkdir -p "$SRC" "$BLD" "$LOGS" "$PREFIX"

log() { printf '[%s] %s\n' "$(date -u +%H:%M:%S)" "$*"; }
want() { case " $STAGES " in *" $1 "*) return 0;; *) return 1;; esac; }
timed() { # timed <name> <command...>: run, log to logs/<name>.log, record seconds
  local name=$1; shift; local t0; t0=$(date +%s)
  log "start $name (log: $LOGS/$name.log)"
  if ! "$@" >"$LOGS/$name.log" 2>&1; then
    log "FAILED $name, last lines of $LOGS/$name.log:"; tail -n 30 "$LOGS/$name.log"; exit 1
  fi
  echo "$name $(( $(date +%s) - t0 ))s" | tee -a "$LOGS/times.txt"
}

# ---- tools -----------------------------------------------------------------
stage_tools() {
  local missing=0 t
  for t in $TRIPLE-gcc-posix $TRIPLE-g++-posix $TRIPLE-windres $TRIPLE-strip \
           cmake ninja nasm pkg-config make perl python3 xz dpkg-source apt-get; do
    command -v "$t" >/dev/null || { echo "missing tool: $t"; missing=1; }
  done
  [ -f "/usr/$TRIPLE/include/zlib.h" ] \
    || { echo "missing zlib for MinGW-w64 (libz-mingw-w64-dev)"; missing=1; }
  [ -f "$HOST_QT_CMAKE_DIR/Qt6HostInfo/Qt6HostInfoConfig.cmake" ] \
    || { echo "missing host Qt (qt6-base-dev)"; missing=1; }
  local hv; hv=$(dpkg-query -W -f='${Version}' qt6-base-dev-tools 2>/dev/null || true)
  case "$hv" in
    "$QT_VERSION"*) ;;
    *) echo "qt6-base-dev-tools must be $QT_VERSION (found '${hv:-none}')"; missing=1;;
  esac
  [ $missing = 0 ] || { echo "install the packages listed at the top of this script"; exit 1; }
}

# ---- fetch: Debian source packages via a private deb-src list ----------------
APTOPT=()
setup_apt() {
  local d=$WORK/debsrc
  mkdir -p "$d/parts" "$d/lists/partial" "$d/cache/archives/partial"
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed -E 's/^Types:.*/Types: deb-src/' /etc/apt/sources.list.d/debian.sources > "$d/parts/src.sources"
  elif [ -f /etc/apt/sources.list ]; then
    grep -E '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' > "$d/parts/src.list"
  else
    echo "no apt source list found"; exit 1
  fi
  APTOPT=(-o Dir::Etc::SourceParts="$d/parts" -o Dir::Etc::SourceList=/dev/null
          -o Dir::State::Lists="$d/lists" -o Dir::Cache="$d/cache")
}
stage_fetch() {
  setup_apt
  timed apt-src-update apt-get "${APTOPT[@]}" update
  cd "$SRC"
  timed fetch-qtbase apt-get "${APTOPT[@]}" source --download-only "qt6-base=$QTBASE_DEB"
  timed fetch-ffmpeg apt-get "${APTOPT[@]}" source --download-only "ffmpeg=$FFMPEG_DEB"
  timed fetch-fftw   apt-get "${APTOPT[@]}" source --download-only "fftw3=$FFTW_DEB"
  if ! apt-get "${APTOPT[@]}" source --download-only "qt6-svg=$QTSVG_DEB" >"$LOGS/fetch-qtsvg.log" 2>&1; then
    log "qt6-svg source could not be downloaded (see $LOGS/fetch-qtsvg.log);"
    log "the unpack stage needs QTSVG_SRC=<qtsvg-everywhere-src-$QT_VERSION tarball or dir>"
  fi
}

# ---- unpack ----------------------------------------------------------------
write_qtbase_no_wintab_patch() {
  cat <<'PATCH_EOF'
diff -ru a/src/plugins/platforms/direct2d/CMakeLists.txt b/src/plugins/platforms/direct2d/CMakeLists.txt
--- a/src/plugins/platforms/direct2d/CMakeLists.txt
+++ b/src/plugins/platforms/direct2d/CMakeLists.txt
@@ -138,13 +138,26 @@
         ../windows/qwindowsdrag.cpp ../windows/qwindowsdrag.h
 )
 
-qt_internal_extend_target(QWindowsDirect2DIntegrationPlugin CONDITION QT_FEATURE_tabletevent
+# Debian's dfsg source removes src/3rdparty/wintab: build without the Wintab
+# backend then (pen input still works through WM_POINTER).
+if(EXISTS "${QtBase_SOURCE_DIR}/src/3rdparty/wintab/wintab.h")
+    set(QT_WINDOWS_HAVE_WINTAB ON)
+else()
+    set(QT_WINDOWS_HAVE_WINTAB OFF)
+endif()
+
+qt_internal_extend_target(QWindowsDirect2DIntegrationPlugin CONDITION QT_FEATURE_tabletevent AND QT_WINDOWS_HAVE_WINTAB
     SOURCES
         ../windows/qwindowstabletsupport.cpp ../windows/qwindowstabletsupport.h
     INCLUDE_DIRECTORIES
         ${QtBase_SOURCE_DIR}/src/3rdparty/wintab
 )
 
+qt_internal_extend_target(QWindowsDirect2DIntegrationPlugin CONDITION NOT QT_WINDOWS_HAVE_WINTAB
+    DEFINES
+        QT_NO_WINTAB
+)
+
 qt_internal_extend_target(QWindowsDirect2DIntegrationPlugin CONDITION QT_FEATURE_sessionmanager
     SOURCES
         ../windows/qwindowssessionmanager.cpp ../windows/qwindowssessionmanager.h
diff -ru a/src/plugins/platforms/windows/CMakeLists.txt b/src/plugins/platforms/windows/CMakeLists.txt
--- a/src/plugins/platforms/windows/CMakeLists.txt
+++ b/src/plugins/platforms/windows/CMakeLists.txt
@@ -128,13 +128,26 @@
         qwindowsdrag.cpp qwindowsdrag.h
 )
 
-qt_internal_extend_target(QWindowsIntegrationPlugin CONDITION QT_FEATURE_tabletevent
+# Debian's dfsg source removes src/3rdparty/wintab: build without the Wintab
+# backend then (pen input still works through WM_POINTER).
+if(EXISTS "${QtBase_SOURCE_DIR}/src/3rdparty/wintab/wintab.h")
+    set(QT_WINDOWS_HAVE_WINTAB ON)
+else()
+    set(QT_WINDOWS_HAVE_WINTAB OFF)
+endif()
+
+qt_internal_extend_target(QWindowsIntegrationPlugin CONDITION QT_FEATURE_tabletevent AND QT_WINDOWS_HAVE_WINTAB
     SOURCES
         qwindowstabletsupport.cpp qwindowstabletsupport.h
     INCLUDE_DIRECTORIES
         ${QtBase_SOURCE_DIR}/src/3rdparty/wintab
 )
 
+qt_internal_extend_target(QWindowsIntegrationPlugin CONDITION NOT QT_WINDOWS_HAVE_WINTAB
+    DEFINES
+        QT_NO_WINTAB
+)
+
 qt_internal_extend_target(QWindowsIntegrationPlugin CONDITION QT_FEATURE_sessionmanager
     SOURCES
         qwindowssessionmanager.cpp qwindowssessionmanager.h
diff -ru a/src/plugins/platforms/windows/qwindowscontext.cpp b/src/plugins/platforms/windows/qwindowscontext.cpp
--- a/src/plugins/platforms/windows/qwindowscontext.cpp
+++ b/src/plugins/platforms/windows/qwindowscontext.cpp
@@ -13,7 +13,7 @@
 #include "qwindowsmenu.h"
 #include "qwindowsmime.h"
 #include "qwindowsinputcontext.h"
-#if QT_CONFIG(tabletevent)
+#if QT_CONFIG(tabletevent) && !defined(QT_NO_WINTAB)
 #  include "qwindowstabletsupport.h"
 #endif
 #include "qwindowstheme.h"
@@ -163,7 +163,7 @@
     QWindowsMimeConverter m_mimeConverter;
     QWindowsScreenManager m_screenManager;
     QSharedPointer<QWindowCreationContext> m_creationContext;
-#if QT_CONFIG(tabletevent)
+#if QT_CONFIG(tabletevent) && !defined(QT_NO_WINTAB)
     QScopedPointer<QWindowsTabletSupport> m_tabletSupport;
 #endif
     const HRESULT m_oleInitializeResult;
@@ -211,7 +211,7 @@
 
 QWindowsContext::~QWindowsContext()
 {
-#if QT_CONFIG(tabletevent)
+#if QT_CONFIG(tabletevent) && !defined(QT_NO_WINTAB)
     d->m_tabletSupport.reset(); // Destroy internal window before unregistering classes.
 #endif
 
@@ -276,7 +276,7 @@
 
 bool QWindowsContext::initTablet()
 {
-#if QT_CONFIG(tabletevent)
+#if QT_CONFIG(tabletevent) && !defined(QT_NO_WINTAB)
     d->m_tabletSupport.reset(QWindowsTabletSupport::create());
     return true;
 #else
@@ -286,7 +286,7 @@
 
 bool QWindowsContext::disposeTablet()
 {
-#if QT_CONFIG(tabletevent)
+#if QT_CONFIG(tabletevent) && !defined(QT_NO_WINTAB)
     d->m_tabletSupport.reset();
     return true;
 #else
@@ -354,7 +354,7 @@
 
 void QWindowsContext::setTabletAbsoluteRange(int a)
 {
-#if QT_CONFIG(tabletevent)
+#if QT_CONFIG(tabletevent) && !defined(QT_NO_WINTAB)
     QWindowsTabletSupport::setAbsoluteRange(a);
 #else
     Q_UNUSED(a);
@@ -813,7 +813,7 @@
 
 QWindowsTabletSupport *QWindowsContext::tabletSupport() const
 {
-#if QT_CONFIG(tabletevent)
+#if QT_CONFIG(tabletevent) && !defined(QT_NO_WINTAB)
     return d->m_tabletSupport.data();
 #else
     return 0;
@@ -1298,7 +1298,7 @@
             *result = LRESULT(MA_NOACTIVATE);
             return true;
         }
-#if QT_CONFIG(tabletevent)
+#if QT_CONFIG(tabletevent) && !defined(QT_NO_WINTAB)
         if (!d->m_tabletSupport.isNull())
             d->m_tabletSupport->notifyActivate();
 #endif // QT_CONFIG(tabletevent)
diff -ru a/src/plugins/platforms/windows/qwindowspointerhandler.cpp b/src/plugins/platforms/windows/qwindowspointerhandler.cpp
--- a/src/plugins/platforms/windows/qwindowspointerhandler.cpp
+++ b/src/plugins/platforms/windows/qwindowspointerhandler.cpp
@@ -7,7 +7,7 @@
 
 #include "qwindowspointerhandler.h"
 #include "qwindowsmousehandler.h"
-#if QT_CONFIG(tabletevent)
+#if QT_CONFIG(tabletevent) && !defined(QT_NO_WINTAB)
 #  include "qwindowstabletsupport.h"
 #endif
 #include "qwindowskeymapper.h"
diff -ru a/src/plugins/platforms/windows/qwindowswindow.cpp b/src/plugins/platforms/windows/qwindowswindow.cpp
--- a/src/plugins/platforms/windows/qwindowswindow.cpp
+++ b/src/plugins/platforms/windows/qwindowswindow.cpp
@@ -2293,7 +2293,7 @@
 
 static inline bool isSoftwareGl()
 {
-#if QT_CONFIG(dynamicgl)
+#if QT_CONFIG(dynamicgl) && QT_CONFIG(opengl)
     return QOpenGLStaticContext::opengl32.moduleIsNotOpengl32()
         && QOpenGLContext::openGLModuleType() == QOpenGLContext::LibGL;
 #else
PATCH_EOF
}
stage_unpack() {
  cd "$SRC"
  rm -rf "qtbase-everywhere-src-$QT_VERSION" "qtsvg-everywhere-src-$QT_VERSION" \
         "ffmpeg-$FFMPEG_VERSION" "fftw3-$FFTW_VERSION" deb-qtbase
  tar xf "qt6-base_${QTBASE_DEB%-*}.orig.tar.xz"
  mkdir deb-qtbase && tar xf "qt6-base_$QTBASE_DEB.debian.tar.xz" -C deb-qtbase
  local p
  for p in $QTBASE_PATCHES; do
    patch -d "qtbase-everywhere-src-$QT_VERSION" -p1 --forward < "deb-qtbase/debian/patches/$p"
  done
  # Debian's dfsg tarball lacks src/3rdparty/wintab: build the windows/direct2d
  # platform plugins without the Wintab backend; also guard the "dynamicgl" code
  # in qwindowswindow.cpp by "opengl" (it does not compile with OpenGL off).
  write_qtbase_no_wintab_patch > qtbase-no-wintab.patch
  patch -d "qtbase-everywhere-src-$QT_VERSION" -p1 --forward < qtbase-no-wintab.patch
  if [ -f "qt6-svg_$QT_VERSION.orig.tar.xz" ]; then
    tar xf "qt6-svg_$QT_VERSION.orig.tar.xz"
  elif [ -n "${QTSVG_SRC:-}" ] && [ -d "$QTSVG_SRC" ]; then
    cp -a "$QTSVG_SRC" "qtsvg-everywhere-src-$QT_VERSION"
  elif [ -n "${QTSVG_SRC:-}" ] && [ -f "$QTSVG_SRC" ]; then
    mkdir "qtsvg-everywhere-src-$QT_VERSION"
    tar xf "$QTSVG_SRC" -C "qtsvg-everywhere-src-$QT_VERSION" --strip-components=1
  else
    echo "no qtsvg $QT_VERSION source: set QTSVG_SRC"; exit 1
  fi
  grep -q "QT_REPO_MODULE_VERSION \"$QT_VERSION\"" "qtsvg-everywhere-src-$QT_VERSION/.cmake.conf" \
    || { echo "qtsvg source is not version $QT_VERSION"; exit 1; }
  dpkg-source -x --no-check "ffmpeg_$FFMPEG_DEB_NOEPOCH.dsc"   # applies Debian's patches
  dpkg-source -x --no-check "fftw3_$FFTW_DEB.dsc"      # applies Debian's patches
}

# ---- toolchain file (installed into the SDK, finds the SDK relative to itself)
write_toolchain() {
  mkdir -p "$(dirname "$TOOLCHAIN")"
  cat > "$TOOLCHAIN" <<'EOF'
# CMake toolchain file for Debian's MinGW-w64 (posix threads) cross compilers.
# The SDK root (two levels up from this file) is added to the find root path,
# so packages and libraries inside the SDK are found when cross-compiling.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_AR x86_64-w64-mingw32-ar CACHE FILEPATH "")
set(CMAKE_RANLIB x86_64-w64-mingw32-ranlib CACHE FILEPATH "")
get_filename_component(_mingw_sdk_root "${CMAKE_CURRENT_LIST_DIR}/../.." ABSOLUTE)
list(APPEND CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 "${_mingw_sdk_root}")
list(REMOVE_DUPLICATES CMAKE_FIND_ROOT_PATH)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
EOF
}

# ---- qtbase ----------------------------------------------------------------
stage_qtbase() {
  write_toolchain
  mkdir -p "$BLD/qtbase" && cd "$BLD/qtbase"
  timed qtbase-configure cmake -G Ninja "$SRC/qtbase-everywhere-src-$QT_VERSION" \
    -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" \
    -DQT_HOST_PATH="$HOST_QT" -DQT_HOST_PATH_CMAKE_DIR="$HOST_QT_CMAKE_DIR" \
    -DCMAKE_INSTALL_PREFIX="$PREFIX" -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF \
    -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DFEATURE_opengl=OFF \
    -DFEATURE_printsupport=OFF -DFEATURE_vulkan=OFF -DINPUT_openssl=no -DFEATURE_zstd=OFF \
    -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF \
    -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_pcre2=OFF \
    -DFEATURE_system_doubleconversion=OFF
  timed qtbase-build nice ninja -j"$JOBS"
  timed qtbase-install ninja install
}

# ---- qtsvg -----------------------------------------------------------------
stage_qtsvg() {
  mkdir -p "$BLD/qtsvg" && cd "$BLD/qtsvg"
  timed qtsvg-configure cmake -G Ninja "$SRC/qtsvg-everywhere-src-$QT_VERSION" \
    -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DCMAKE_PREFIX_PATH="$PREFIX" \
    -DQT_HOST_PATH="$HOST_QT" -DQT_HOST_PATH_CMAKE_DIR="$HOST_QT_CMAKE_DIR" \
    -DCMAKE_INSTALL_PREFIX="$PREFIX" -DCMAKE_BUILD_TYPE=Release \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF
  timed qtsvg-build nice ninja -j"$JOBS"
  timed qtsvg-install ninja install
}

# ---- FFmpeg (LGPL: no --enable-gpl, no --enable-nonfree) --------------------
stage_ffmpeg() {
  mkdir -p "$BLD/ffmpeg" && cd "$BLD/ffmpeg"
  timed ffmpeg-configure "$SRC/ffmpeg-$FFMPEG_VERSION/configure" --prefix="$PREFIX" \
    --enable-cross-compile --target-os=mingw32 --arch=x86_64 --cross-prefix=$TRIPLE- \
    --enable-shared --disable-static --disable-programs --disable-doc --disable-debug \
    --disable-network --disable-autodetect --enable-w32threads --enable-zlib \
    --disable-avdevice --disable-avfilter --disable-postproc
  timed ffmpeg-build nice make -j"$JOBS"
  timed ffmpeg-install make install
}

# ---- FFTW (single and double precision DLLs) -------------------------------
stage_fftw() {
  local prec extra
  for prec in float double; do
    extra=(); [ $prec = float ] && extra=(--enable-float)
    mkdir -p "$BLD/fftw/$prec" && cd "$BLD/fftw/$prec"
    timed fftw-$prec-configure "$SRC/fftw3-$FFTW_VERSION/configure" --host=$TRIPLE --prefix="$PREFIX" \
      --enable-shared --disable-static "${extra[@]}" --enable-sse2 --with-our-malloc \
      --disable-fortran --with-windows-f77-mangling CC=$TRIPLE-gcc-posix
    timed fftw-$prec-build nice make -j"$JOBS"
    timed fftw-$prec-install make install
  done
}

# ---- post: licences, runtime DLLs, relocatable files, strip -----------------
stage_post() {
  local L=$PREFIX/licenses f
  rm -rf "$L"; mkdir -p "$L"/{qtbase,qtsvg,ffmpeg,fftw,mingw-w64-runtime}
  cp -a "$SRC/qtbase-everywhere-src-$QT_VERSION/LICENSES/." "$L/qtbase/"
  cp "$SRC/deb-qtbase/debian/copyright" "$L/qtbase/debian-copyright"
  # third-party code bundled into the Qt DLLs: attribution files + licence texts
  mkdir -p "$L/qtbase/3rdparty"
  (cd "$SRC/qtbase-everywhere-src-$QT_VERSION/src/3rdparty" &&
   find . -maxdepth 2 \( -name 'qt_attribution.json' -o -iname 'LICEN*' -o -iname 'COPYING*' \
        -o -iname 'NOTICE*' \) -type f -print0 |
   xargs -0 -I{} cp --parents {} "$L/qtbase/3rdparty/")
  cp -a "$SRC/qtsvg-everywhere-src-$QT_VERSION/LICENSES/." "$L/qtsvg/"
  cp "$SRC/ffmpeg-$FFMPEG_VERSION"/{LICENSE.md,COPYING.LGPLv2.1,COPYING.LGPLv3,COPYING.GPLv2,COPYING.GPLv3} "$L/ffmpeg/"
  cp "$SRC/ffmpeg-$FFMPEG_VERSION/debian/copyright" "$L/ffmpeg/debian-copyright"
  cp "$SRC/fftw3-$FFTW_VERSION"/{COPYING,COPYRIGHT} "$L/fftw/"
  cp "$SRC/fftw3-$FFTW_VERSION/debian/copyright" "$L/fftw/debian-copyright"
  # GCC and winpthreads runtime DLLs that every DLL here depends on
  local gccrt; gccrt=$(dirname "$($TRIPLE-gcc-posix -print-libgcc-file-name)")
  cp "$gccrt/libstdc++-6.dll" "$gccrt/libgcc_s_seh-1.dll" "$PREFIX/bin/"
  cp "/usr/$TRIPLE/lib/libwinpthread-1.dll" "$PREFIX/bin/"
  # zlib, which FFmpeg links (Debian's libz-mingw-w64), and its licence
  local zdll; zdll=$(find "/usr/$TRIPLE" -name zlib1.dll | head -n 1)
  [ -z "$zdll" ] || cp "$zdll" "$PREFIX/bin/"
  mkdir -p "$L/zlib"
  cp /usr/share/doc/libz-mingw-w64-dev/copyright "$L/zlib/debian-copyright"
  cp /usr/share/doc/gcc-mingw-w64-base/copyright "$L/mingw-w64-runtime/gcc-copyright"
  cp /usr/share/doc/mingw-w64-common/copyright "$L/mingw-w64-runtime/mingw-w64-copyright"
  # drop what developers do not need
  rm -rf "$PREFIX/share/doc" "$PREFIX/share/info" "$PREFIX/share/man" "$PREFIX/doc" \
         "$PREFIX/share/ffmpeg/examples"
  rmdir "$PREFIX/share/ffmpeg" "$PREFIX/share" 2>/dev/null || true
  find "$PREFIX" -name '*.la' -delete
  # relocatable pkg-config files
  for f in "$PREFIX"/lib/pkgconfig/*.pc; do
    sed -i -e "s|^prefix=.*|prefix=\${pcfiledir}/../..|" -e "s|$PREFIX|\${prefix}|g" "$f"
  done
  # FFTW's autotools build installs a CMake config that includes a file it never
  # installs (FFTW3LibraryDepends.cmake); it cannot work, so use pkg-config instead.
  rm -rf "$PREFIX/lib/cmake/fftw3"
  # Qt's toolchain file: chain-load the SDK's toolchain file relative to itself
  sed -i "s|\"$TOOLCHAIN\"|\"\${CMAKE_CURRENT_LIST_DIR}/../$TRIPLE.toolchain.cmake\"|g" \
    "$PREFIX/lib/cmake/Qt6/qt.toolchain.cmake"
  # strip
  find "$PREFIX" -name '*.dll' -exec $TRIPLE-strip --strip-unneeded {} +
  find "$PREFIX" -name '*.exe' -exec $TRIPLE-strip --strip-unneeded {} +
  find "$PREFIX/lib" -maxdepth 1 -name '*.a' ! -name '*.dll.a' -exec $TRIPLE-strip --strip-debug {} +
  write_stamp
}

# ---- the version stamp: what this SDK is, read by the Windows build and the packages ----------
write_stamp() {
  local gccv mingwv
  gccv=$(dpkg-query -W -f='${Version}' gcc-mingw-w64-base 2>/dev/null || echo unknown)
  mingwv=$(dpkg-query -W -f='${Version}' mingw-w64-common 2>/dev/null || echo unknown)
  cat > "$PREFIX/quillmere-sdk.version" <<STAMP
quillmere-windows-sdk $TRIPLE $SDK_DATE
qt $QT_VERSION (Debian qt6-base $QTBASE_DEB; qtsvg $QT_VERSION)
ffmpeg $FFMPEG_VERSION (Debian ffmpeg $FFMPEG_DEB, LGPL)
fftw $FFTW_VERSION (Debian fftw3 $FFTW_DEB)
mingw-w64 runtime (Debian gcc-mingw-w64 $gccv, mingw-w64 $mingwv)
built by build-windows-sdk.sh $(sha256sum "$0" | cut -c1-16)
STAMP
}

# ---- pack ------------------------------------------------------------------
stage_pack() {
  mkdir -p "$OUT"; cd "$OUT"
  local name=quillmere-windows-sdk-$TRIPLE-$SDK_DATE.tar.xz
  rm -f "$name" "$name".part-* SHA256SUMS
  tar -C "$PREFIX" --sort=name --owner=0 --group=0 --numeric-owner \
      --mtime="@$SOURCE_DATE_EPOCH" --clamp-mtime --pax-option=exthdr.name=%d/PaxHeaders/%f,delete=atime,delete=ctime \
      --transform 's,^\.,windows-sdk,' -cf - . | xz -9 -T1 > "$name"
  sha256sum "$name" > SHA256SUMS
  if [ "$(stat -c %s "$name")" -gt $((45 * 1024 * 1024)) ]; then
    split -b 45M -d -a 2 "$name" "$name.part-"
    sha256sum "$name".part-* >> SHA256SUMS
    rm "$name"
  fi
  ls -l "$OUT"; cat SHA256SUMS
}

for s in tools fetch unpack qtbase qtsvg ffmpeg fftw post pack; do
  if want $s; then log "== stage $s"; "stage_$s"; fi
done
log "done; prefix: $PREFIX"
