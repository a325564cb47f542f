#!/bin/bash
# Sets up the encoders that Quillmere's batch file and encode queue start under Wine: a Wine
# prefix, a 64-bit Windows ffmpeg that opens AviSynth scripts and the 64-bit AviSynth+ beside
# it; checks the pair with a one-second encode of a generated clip and records the ffmpeg
# location in Quillmere's settings. Run it again after an interruption: a download goes on
# where it stopped, and what is done already is not done again.
set -eu

readonly FFMPEG_PACKAGE=@ffmpeg-installer/win32-x64@4.1.0
readonly FFMPEG_NAME="ffmpeg 4.1 for 64-bit Windows (npm package $FFMPEG_PACKAGE)"
ffmpeg_url=https://registry.npmjs.org/@ffmpeg-installer/win32-x64/-/win32-x64-4.1.0.tgz
ffmpeg_sha256=2aa313be3585994d710197bc4196f5fcbb6a1469be1013b24d200e45d773592f

usage() {
  cat <<EOF
Usage: $0 [--ffmpeg FILE] [--avisynth FILE] [--cli FILE] [--settings FILE] [--yes]

Makes the Wine prefix \$WINEPREFIX (default ~/.wine, the one Quillmere starts its encoders in),
puts a 64-bit Windows ffmpeg built with AviSynth support and the 64-bit AviSynth+ into it,
encodes one second of a generated clip with them, and records the ffmpeg location in the
settings of Quillmere.

  --ffmpeg FILE     your own 64-bit Windows ffmpeg.exe, built with AviSynth support; it stays
                    where it is. Without it, $FFMPEG_NAME is downloaded (after asking) from
                    the npm registry into the prefix.
  --avisynth FILE   AviSynth+ x64: its AviSynth.dll (copied into the prefix's system32) or its
                    installer (.exe, run under Wine). Needed once, unless the prefix has one.
  --cli FILE        the quillmere-cli that records the ffmpeg location (default: the one of
                    this checkout's build/bin, else quillmere-cli on the PATH)
  --settings FILE   the settings file to record it in (default: the one that quillmere-cli and
                    the window read)
  --yes             download without asking
  --ffmpeg-url URL --ffmpeg-sha256 HASH
                    fetch the ffmpeg package from a mirror, with its SHA-256

Downloads are kept in \${XDG_CACHE_HOME:-~/.cache}/quillmere.
EOF
}

say() { printf '%s\n' "$*"; }
fail() {
  printf 'get-encoders: %s\n' "$*" >&2
  exit 1
}

own_ffmpeg="" avisynth="" cli="" settings="" yes=0
while [ $# -gt 0 ]; do
  case $1 in
  --ffmpeg | --avisynth | --cli | --settings | --ffmpeg-url | --ffmpeg-sha256)
    [ $# -ge 2 ] || fail "$1 needs a value."
    case $1 in
    --ffmpeg) own_ffmpeg=$2 ;;
    --avisynth) avisynth=$2 ;;
    --cli) cli=$2 ;;
    --settings) settings=$2 ;;
    --ffmpeg-url) ffmpeg_url=$2 ;;
    --ffmpeg-sha256) ffmpeg_sha256=$2 ;;
    esac
    shift 2
    ;;
  --yes)
    yes=1
    shift
    ;;
  -h | --help)
    usage
    exit 0
    ;;
  *)
    usage >&2
    exit 2
    ;;
  esac
done

# An interruption leaves nothing half done that the next run would take for done: downloads
# and copies go to a .part file first and are renamed when whole.
trap 'printf "\nget-encoders: interrupted. Run it again: it goes on where it stopped.\n" >&2; exit 130' INT TERM HUP

for tool in wine wineboot wineserver; do
  command -v $tool >/dev/null ||
    fail "There is no \"$tool\": install Wine first (as root: apt-get install wine wine64)."
done

absolute() { case $1 in /*) printf '%s' "$1" ;; *) printf '%s' "$PWD/$1" ;; esac }

# What the file $1 is when it is not a Windows program (which starts with "MZ"); nothing if it is.
not_windows_program() {
  if [ -d "$1" ]; then
    echo "a folder"
  elif [ ! -f "$1" ]; then
    echo "not there"
  elif [ ! -s "$1" ]; then
    echo "an empty file"
  else
    case $(head -c 4 "$1" | od -An -c | tr -d ' \n') in
    MZ*) ;;
    177ELF) echo "a Linux program (ELF)" ;;
    '#!'*) echo "a script" ;;
    *) echo "not a Windows program" ;;
    esac
  fi
}

mib() { awk -v b="$1" 'BEGIN { printf "%.1f MB", b / 1048576 }'; }

export WINEPREFIX=${WINEPREFIX:-$HOME/.wine} WINEDEBUG=${WINEDEBUG:--all}
WINEPREFIX=$(absolute "$WINEPREFIX")
cache=${XDG_CACHE_HOME:-$HOME/.cache}/quillmere
mkdir -p "$cache"
system32=$WINEPREFIX/drive_c/windows/system32

# The quillmere-cli that records the location, found before anything is done.
if [ -z "$cli" ]; then
  here=$(cd "$(dirname "$0")" && pwd)
  if [ -x "$here/../build/bin/quillmere-cli" ]; then
    cli=$here/../build/bin/quillmere-cli
  else
    cli=$(command -v quillmere-cli) ||
      fail "There is no quillmere-cli on the PATH: build Quillmere first, or give --cli FILE."
  fi
fi
[ -x "$cli" ] || fail "\"$cli\" (--cli) is not a program."
if [ -z "$settings" ]; then
  # Where the programs keep their settings: beside them in a portable copy, else in the
  # user's configuration folder.
  cli_folder=$(dirname "$(readlink -f "$cli")")
  if [ -e "$cli_folder/quillmere.ini" ] || [ -e "$cli_folder/quillmere.portable" ]; then
    settings=$cli_folder/quillmere.ini
  else
    config=${XDG_CONFIG_HOME:-}
    case $config in /*) ;; *) config=$HOME/.config ;; esac
    settings=$config/quillmere/quillmere.ini
  fi
fi
settings=$(absolute "$settings")

say "Wine prefix: $WINEPREFIX"
say "Settings: $settings"

# 1. The prefix.
if [ -f "$WINEPREFIX/system.reg" ]; then
  say "[1/5] The Wine prefix is there already."
else
  say "[1/5] Making the Wine prefix (this takes a minute)..."
  wineboot --init >/dev/null 2>&1 || true
  wineserver --wait || true
  [ -f "$WINEPREFIX/system.reg" ] || fail "wineboot did not make the prefix $WINEPREFIX."
fi
grep -q '^#arch=win64' "$WINEPREFIX/system.reg" ||
  fail "$WINEPREFIX is a 32-bit prefix; the encoders here are 64-bit programs. Set WINEPREFIX to a new folder."

# 2. ffmpeg.
if [ -n "$own_ffmpeg" ]; then
  ffmpeg=$(absolute "$own_ffmpeg")
  what=$(not_windows_program "$ffmpeg")
  [ -z "$what" ] ||
    fail "\"$ffmpeg\" (--ffmpeg) is $what, not a Windows program: give a 64-bit Windows ffmpeg.exe built with AviSynth support, or leave out --ffmpeg to download one."
  say "[2/5] ffmpeg: your own, $ffmpeg."
else
  ffmpeg=$WINEPREFIX/drive_c/quillmere/ffmpeg-4.1/ffmpeg.exe
  if [ -f "$ffmpeg" ]; then
    say "[2/5] ffmpeg is there already: $ffmpeg."
  else
    tarball=$cache/$(basename "$ffmpeg_url")
    if [ ! -f "$tarball" ]; then
      have=0
      [ -f "$tarball.part" ] && have=$(stat -c %s "$tarball.part")
      size=$(curl -sfIL "$ffmpeg_url" | tr -d '\r' | awk 'tolower($1) == "content-length:" { n = $2 } END { print n }') || true
      if [ -n "$size" ]; then
        amount="$(mib "$size") ($size bytes)"
        [ "$have" -gt 0 ] && amount="$amount, of which $(mib "$have") are here from an earlier run"
      else
        amount="size unknown: the server does not say"
      fi
      say "[2/5] ffmpeg: $FFMPEG_NAME"
      say "      from $ffmpeg_url, $amount."
      if [ $yes = 0 ]; then
        printf 'Download it? [y/N] '
        answer=""
        read -r answer || true
        case $answer in
        y | Y | yes | Yes) ;;
        *) fail "Nothing was downloaded. Give --ffmpeg FILE to use an ffmpeg.exe of your own." ;;
        esac
      fi
      [ "$have" -gt 0 ] && say "      Going on from byte $have of the earlier download."
      command -v curl >/dev/null || fail "There is no \"curl\" to download with (as root: apt-get install curl)."
      curl -fL --retry 3 -C - -o "$tarball.part" "$ffmpeg_url" ||
        fail "The download stopped; run the script again to go on from where it stopped."
      got=$(sha256sum "$tarball.part" | cut -d' ' -f1)
      if [ "$got" != "$ffmpeg_sha256" ]; then
        rm -f "$tarball.part"
        fail "The download of $ffmpeg_url has the SHA-256 $got, not $ffmpeg_sha256; it was removed. Run the script again to download it anew."
      fi
      mv "$tarball.part" "$tarball"
    else
      say "[2/5] ffmpeg: the download is there already: $tarball."
    fi
    unpacked=$cache/unpacked
    rm -rf "$unpacked"
    mkdir -p "$unpacked" "$(dirname "$ffmpeg")"
    tar -xzf "$tarball" -C "$unpacked" package/ffmpeg.exe ||
      fail "$tarball holds no package/ffmpeg.exe."
    mv "$unpacked/package/ffmpeg.exe" "$ffmpeg.part"
    mv "$ffmpeg.part" "$ffmpeg"
    rm -rf "$unpacked"
    say "      Put it in the prefix: $ffmpeg."
  fi
fi

# 3. ffmpeg opens AviSynth scripts only when it was built with AviSynth support.
(cd "$(dirname "$ffmpeg")" && wine "$ffmpeg" -hide_banner -demuxers </dev/null 2>&1) >"$cache/demuxers.log" || true
if grep -qw avisynth "$cache/demuxers.log"; then
  rm -f "$cache/demuxers.log"
  say "[3/5] ffmpeg opens AviSynth scripts."
else
  say "What \"wine $ffmpeg -demuxers\" printed, at its end:" >&2
  tail -n 5 "$cache/demuxers.log" >&2
  rm -f "$cache/demuxers.log"
  fail "\"$ffmpeg\" lists no avisynth demuxer: it was built without AviSynth support, or Wine cannot start it. Give --ffmpeg a 64-bit Windows ffmpeg.exe built with --enable-avisynth, or leave out --ffmpeg to download one."
fi

# 4. AviSynth+, where every program of the prefix finds it.
dll=$system32/AviSynth.dll
if [ -n "$avisynth" ]; then
  avisynth=$(absolute "$avisynth")
  what=$(not_windows_program "$avisynth")
  [ -z "$what" ] || fail "\"$avisynth\" (--avisynth) is $what, not AviSynth+'s AviSynth.dll or installer."
fi
case $avisynth in
*.[eE][xX][eE])
  if [ -f "$dll" ]; then
    say "[4/5] AviSynth+ is installed already: $dll."
  else
    say "[4/5] Running the AviSynth+ installer under Wine: choose the 64-bit (x64) part."
    wine "$avisynth" || true
    wineserver --wait || true
    [ -f "$dll" ] || fail "The installer put no AviSynth.dll into $system32."
  fi
  ;;
"")
  [ -f "$dll" ] ||
    fail "AviSynth+ is not in the prefix yet ($dll). Give --avisynth with its AviSynth.dll (x64) or its installer: see \"Where to get the encoders\" in the README."
  say "[4/5] AviSynth+ is there already: $dll."
  ;;
*)
  if [ -f "$dll" ] && cmp -s "$avisynth" "$dll"; then
    say "[4/5] AviSynth+ is there already: $dll."
  elif [ -f "$dll" ]; then
    fail "Another AviSynth.dll is in the prefix already ($dll); nothing was replaced. Remove it first to put in \"$avisynth\", or leave out --avisynth to keep it."
  else
    cp "$avisynth" "$dll.part"
    mv "$dll.part" "$dll"
    say "[4/5] AviSynth+: put $avisynth into the prefix: $dll."
  fi
  ;;
esac

# 5. One second of a generated clip, through AviSynth and ffmpeg as the batch file runs them.
check=$cache/check
rm -rf "$check"
mkdir -p "$check"
printf 'BlankClip(length=25, width=320, height=240, fps=25, pixel_type="YV12", color=$3060C0)\r\n' >"$check/check.avs"
status=0
(cd "$check" && wine "$ffmpeg" -hide_banner -nostdin -y -i check.avs -t 1 -c:v ffv1 check.mkv </dev/null >check.log 2>&1) || status=$?
if [ $status != 0 ] || [ ! -s "$check/check.mkv" ]; then
  say "The end of what ffmpeg printed ($check/check.log):" >&2
  tail -n 5 "$check/check.log" >&2
  fail "The test encode failed (exit status $status): ffmpeg could not encode an AviSynth script with this AviSynth+. Nothing was recorded in the settings."
fi
say "[5/5] The test encode worked: $(stat -c %s "$check/check.mkv") bytes in $check/check.mkv."

# The ffmpeg location, recorded by quillmere-cli as the window's "Select ffmpeg.exe" does.
mkdir -p "$(dirname "$settings")"
read_settings=()
[ -f "$settings" ] && read_settings=(--settings "$settings")
"$cli" convert "${read_settings[@]}" --ffmpeg "$ffmpeg" --save-layout "$settings" >/dev/null ||
  fail "quillmere-cli could not record the ffmpeg location in $settings."
say "Recorded in $settings: $(grep -a '^ffmpeg location=' "$settings" | tr -d '\r')"
say "Quillmere's batch file and encode queue now encode with it (WINEPREFIX=$WINEPREFIX)."
