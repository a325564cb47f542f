#!/bin/sh
# Makes the two Windows packages of Quillmere from the Windows build (cmake --preset windows-mingw,
# which needs the Windows SDK):
#   build-windows/package/Quillmere-<version>-win64.zip        the portable copy
#   build-windows/package/Quillmere-<version>-win64-setup.exe  the installer (NSIS)
# The DLLs carried are those the programs and their Qt plug-ins import, followed from import table
# to import table; one that is neither in the SDK nor part of Windows stops the packaging.
# Usage: scripts/package-windows.sh [build folder]   (default: build-windows, configured and built
# here with the preset when it is that one)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-windows}
build=$(cd "$(dirname "$build")" && pwd)/$(basename "$build")

fail() {
  echo "package-windows: $*" >&2
  exit 1
}

for tool in x86_64-w64-mingw32-objdump x86_64-w64-mingw32-strip zip makensis; do
  command -v "$tool" >/dev/null 2>&1 ||
    fail "$tool is missing; install binutils-mingw-w64-x86-64, zip and nsis (scripts/test-packages.txt)"
done

if [ $# -eq 0 ]; then
  (cd "$root" && cmake --preset windows-mingw >/dev/null && cmake --build --preset windows-mingw --target quillmere quillmere-cli)
else
  cmake --build "$build" --target quillmere quillmere-cli
fi

cache=$build/CMakeCache.txt
[ -f "$cache" ] || fail "$build is no configured build folder; run cmake --preset windows-mingw first"
sdk=$(sed -n 's/^QUILLMERE_WINDOWS_SDK_DIR:INTERNAL=//p' "$cache")
[ -n "$sdk" ] && [ -d "$sdk/bin" ] ||
  fail "the build in $build has no Windows SDK, so no window program to package; set QUILLMERE_WINDOWS_SDK or put the SDK archive in ../shared/windows-sdk (scripts/build-windows-sdk.sh makes one)"
version=$(sed -n 's/^set(QUILLMERE_VERSION_TEXT "\(.*\)")$/\1/p' "$root/CMakeLists.txt")
[ -n "$version" ] || fail "no QUILLMERE_VERSION_TEXT in CMakeLists.txt"
for exe in quillmere quillmere-cli; do
  [ -f "$build/bin/$exe.exe" ] || fail "$build/bin/$exe.exe was not built"
done

name=Quillmere-$version-win64
out=$build/package
stage=$out/$name
rm -rf "$stage" "$out/$name.zip" "$out/$name-setup.exe"
mkdir -p "$stage/platforms" "$stage/styles" "$stage/licenses"

# The programs and plug-ins, stripped of their debugging information.
x86_64-w64-mingw32-strip -o "$stage/quillmere.exe" "$build/bin/quillmere.exe"
x86_64-w64-mingw32-strip -o "$stage/quillmere-cli.exe" "$build/bin/quillmere-cli.exe"
cp "$sdk/plugins/platforms/qwindows.dll" "$stage/platforms/"
cp "$sdk/plugins/styles/qwindowsvistastyle.dll" "$stage/styles/"

# The DLLs that Windows itself has (and the API sets that stand for them).
is_windows_dll() {
  case $(echo "$1" | tr '[:upper:]' '[:lower:]') in
  api-ms-win-*.dll | ext-ms-win-*.dll) return 0 ;;
  advapi32.dll | authz.dll | bcrypt.dll | comctl32.dll | comdlg32.dll | crypt32.dll | d2d1.dll | \
    d3d9.dll | d3d11.dll | d3d12.dll | dwmapi.dll | dwrite.dll | dxgi.dll | gdi32.dll | imm32.dll | \
    kernel32.dll | mpr.dll | msvcrt.dll | netapi32.dll | ntdll.dll | ole32.dll | oleaut32.dll | \
    secur32.dll | setupapi.dll | shcore.dll | shell32.dll | shlwapi.dll | user32.dll | \
    userenv.dll | uxtheme.dll | version.dll | winmm.dll | ws2_32.dll | wtsapi32.dll) return 0 ;;
  esac
  return 1
}

# Follows the import tables from the programs and plug-ins; copies each DLL of the SDK once.
queue="$stage/quillmere.exe $stage/quillmere-cli.exe $stage/platforms/qwindows.dll $stage/styles/qwindowsvistastyle.dll"
carried=""
while [ -n "$queue" ]; do
  set -- $queue
  file=$1
  shift
  queue="$*"
  for dll in $(x86_64-w64-mingw32-objdump -p "$file" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr -d '\r'); do
    if is_windows_dll "$dll"; then
      continue
    fi
    case " $carried " in *" $dll "*) continue ;; esac
    [ -f "$sdk/bin/$dll" ] ||
      fail "$(basename "$file") needs $dll, which is neither part of Windows nor in the SDK ($sdk/bin); make the SDK again with scripts/build-windows-sdk.sh"
    cp "$sdk/bin/$dll" "$stage/$dll"
    carried="$carried $dll"
    queue="$queue $stage/$dll"
  done
done

# Settings: the sample presets, and the marker that keeps the settings of the portable copy beside
# it.
cp "$root/settings/quillmere.prs.sample" "$stage/quillmere.prs"
: >"$stage/quillmere.portable"
cp "$root/README.md" "$stage/README.md"
cp "$root/LICENSE" "$stage/LICENSE.txt"
for lib in "$sdk"/licenses/*; do
  cp -R "$lib" "$stage/licenses/"
done
sh "$root/packaging/windows/sources.sh" "$sdk" >"$stage/licenses/SOURCES.txt"

# Every file the programs need must be there, or the package would fail on the user's machine.
for dll in $carried; do
  [ -s "$stage/$dll" ] || fail "$dll is missing from the package"
done
printf '%s\n' $carried | sort -f >"$out/$name-dlls.txt"

(cd "$out" && find "$name" -exec touch -d @0 {} + && find "$name" | LC_ALL=C sort | zip -X -9 -q "$name.zip" -@)

# The installer carries the same files but the portable marker: an installed copy keeps its
# settings in %APPDATA%\quillmere.
files=$out/installer-files.nsh
: >"$files"
uninstall=$out/installer-uninstall.nsh
: >"$uninstall"
(cd "$stage" && find . -type d ! -name . | sed 's|^\./||' | LC_ALL=C sort) | while read -r dir; do
  windir=$(echo "$dir" | tr / '\\')
  printf 'CreateDirectory "$INSTDIR\\%s"\n' "$windir" >>"$files"
done
(cd "$stage" && find . -type f ! -name quillmere.portable | sed 's|^\./||' | LC_ALL=C sort) | while read -r file; do
  winfile=$(echo "$file" | tr / '\\')
  printf 'File "/oname=%s" "%s"\n' "$winfile" "$stage/$file" >>"$files"
  printf 'Delete "$INSTDIR\\%s"\n' "$winfile" >>"$uninstall"
done
(cd "$stage" && find . -type d ! -name . | sed 's|^\./||' | LC_ALL=C sort -r) | while read -r dir; do
  windir=$(echo "$dir" | tr / '\\')
  printf 'RMDir "$INSTDIR\\%s"\n' "$windir" >>"$uninstall"
done
makensis -V2 -NOCD -DVERSION="$version" -DVERSION_MAJOR="${version%%.*}" \
  -DVERSION_NUMBER="$(echo "$version" | sed 's/[^0-9.].*//')" \
  -DFILES="$files" -DUNINSTALL="$uninstall" -DICON="$root/app/windows/quillmere.ico" \
  -DOUTFILE="$out/$name-setup.exe" "$root/packaging/windows/quillmere.nsi" ||
  fail "makensis could not make the installer"

echo "$out/$name.zip $(wc -c <"$out/$name.zip") bytes"
echo "$out/$name-setup.exe $(wc -c <"$out/$name-setup.exe") bytes"
echo "DLLs carried: $(tr '\n' ' ' <"$out/$name-dlls.txt")"
