#!/bin/bash
# Runs scripts/get-encoders.sh under the real Wine, offline: the ffmpeg package comes from a
# file:// address (a tarball made here of the stand-in ffmpeg that needs AviSynth), AviSynth+
# is the stand-in DLL. Usage: getencoders_test.sh SCRIPT CLI AVSFFMPEG AVSDLL PLAINSTANDIN WORK
set -u
script=$1 cli=$2 avsffmpeg=$3 avsdll=$4 plain=$5 work=$6

failures=0
fail() {
  printf 'FAILED: %s\n' "$*" >&2
  failures=$((failures + 1))
}
# expect STATUS TEXT: the last run ended with STATUS and printed TEXT (standard output and
# error together).
expect() {
  [ "$status" = "$1" ] || fail "$row: exit status $status, not $1"
  grep -qF -- "$2" "$work/out" || fail "$row: no \"$2\" in what it printed"
}
run() {
  status=0
  "$script" --cli "$cli" --settings "$work/q.ini" "$@" >"$work/out" 2>&1 <"$work/answer" || status=$?
  sed "s/^/  $row| /" "$work/out"
}

# The prefix is kept between runs of the test (making one takes a minute); what the script puts
# into it is not.
mkdir -p "$work"
export WINEPREFIX=$work/prefix XDG_CACHE_HOME=$work/cache
rm -rf "$work/cache" "$work/q.ini" "$work/package" "$WINEPREFIX/drive_c/quillmere" \
  "$WINEPREFIX/drive_c/windows/system32/AviSynth.dll"
mkdir -p "$work/package/package"
cp "$avsffmpeg" "$work/package/package/ffmpeg.exe"
tar -czf "$work/ffmpeg.tgz" -C "$work/package" package
size=$(stat -c %s "$work/ffmpeg.tgz")
sha=$(sha256sum "$work/ffmpeg.tgz" | cut -d' ' -f1)
mirror=(--ffmpeg-url "file://$work/ffmpeg.tgz" --ffmpeg-sha256 "$sha")
part=$work/cache/quillmere/ffmpeg.tgz.part
installed=$WINEPREFIX/drive_c/quillmere/ffmpeg-4.1/ffmpeg.exe
dll=$WINEPREFIX/drive_c/windows/system32/AviSynth.dll

row=DeclinedDownload
echo n >"$work/answer"
run "${mirror[@]}" --avisynth "$avsdll"
expect 1 "Nothing was downloaded. Give --ffmpeg FILE to use an ffmpeg.exe of your own."
expect 1 "($size bytes)"
[ ! -e "$part" ] && [ ! -e "$installed" ] || fail "$row: something was downloaded"

row=LinuxProgramAsFfmpeg
run --ffmpeg /bin/sh --avisynth "$avsdll"
expect 1 "\"/bin/sh\" (--ffmpeg) is a Linux program (ELF), not a Windows program"

row=FfmpegWithoutAviSynth
run --ffmpeg "$plain" --avisynth "$avsdll"
expect 1 "lists no avisynth demuxer: it was built without AviSynth support"

# A download cut off halfway goes on from where it stopped, and asks first, naming what is
# there already.
row=ResumedDownload
mkdir -p "$(dirname "$part")"
head -c $((size / 2)) "$work/ffmpeg.tgz" >"$part"
echo y >"$work/answer"
run "${mirror[@]}" --avisynth "$avsdll"
expect 0 "of which "
expect 0 "Going on from byte $((size / 2)) of the earlier download."
expect 0 "[5/5] The test encode worked"
cmp -s "$installed" "$avsffmpeg" || fail "$row: the ffmpeg in the prefix is not the package's"
cmp -s "$dll" "$avsdll" || fail "$row: AviSynth.dll is not in the prefix's system32"
grep -qa '^ffmpeg location=C:\\quillmere\\ffmpeg-4.1\\ffmpeg.exe' "$work/q.ini" ||
  fail "$row: the settings do not hold the ffmpeg location: $(cat "$work/q.ini")"
[ ! -e "$part" ] || fail "$row: the partial download is left"

# The README's first conversion with the recorded settings: through the encode queue, and
# through the batch file that "Execute ffmpeg" starts; the stand-in ffmpeg writes its output only
# with AviSynth.dll found.
for how in --encode --wait; do
  row="FirstConversion$how"
  clips=$work/clips$how
  rm -rf "$clips"
  mkdir -p "$clips"
  : >"$clips/beach_L.avi"
  : >"$clips/beach_R.avi"
  status=0
  (cd "$clips" && "$cli" convert --settings "$work/q.ini" --output side-by-side --make-batch-file \
    --set "Output.Execute FFmpeg=1" --ffmpeg-params "-c:v ffv1" --extension .mkv $how \
    --left beach_L.avi --right beach_R.avi) >"$work/out" 2>&1 || status=$?
  sed "s/^/  $row| /" "$work/out"
  [ "$status" = 0 ] || fail "$row: exit status $status"
  grep -q "encoded beach_LR.avs" "$clips/beach_LR.mkv" 2>/dev/null || fail "$row: no beach_LR.mkv"
done

# Run again, everything is done already: nothing is downloaded (the package is gone) and no
# question is asked.
row=RunAgain
rm "$work/ffmpeg.tgz"
: >"$work/answer"
run "${mirror[@]}"
expect 0 "[1/5] The Wine prefix is there already."
expect 0 "[2/5] ffmpeg is there already: $installed."
expect 0 "[4/5] AviSynth+ is there already: $dll."
expect 0 "Recorded in $work/q.ini: ffmpeg location=C:\\quillmere\\ffmpeg-4.1\\ffmpeg.exe"
grep -q "Download it?" "$work/out" && fail "$row: it asked to download"

# An encode that fails is shown with the end of ffmpeg's output, and records nothing.
row=TestEncodeFails
rm "$work/q.ini"
QM_AVS_FAIL=1 run
expect 1 "check.avs: Unknown error occurred"
expect 1 "The test encode failed (exit status 1)"
[ ! -e "$work/q.ini" ] || fail "$row: the settings were written"

# No AviSynth+ in the prefix and none given: it says where to get it.
row=NoAviSynth
rm "$dll"
run
expect 1 "AviSynth+ is not in the prefix yet ($dll). Give --avisynth"

# A download that does not match its SHA-256 is removed, and the next run downloads anew.
row=CorruptDownload
rm -rf "$WINEPREFIX/drive_c/quillmere" "$work/cache/quillmere/ffmpeg.tgz"
tar -czf "$work/ffmpeg.tgz" -C "$work/package" package
printf 'not the start of the package' >"$part"
echo y >"$work/answer"
run "${mirror[@]}" --avisynth "$avsdll"
expect 1 "not $sha; it was removed. Run the script again to download it anew."
[ ! -e "$part" ] || fail "$row: the bad download is left"
row=DownloadAnew
run "${mirror[@]}" --avisynth "$avsdll"
expect 0 "[5/5] The test encode worked"

# Another AviSynth.dll in the prefix is never replaced.
row=OtherAviSynthKept
cp "$plain" "$work/other.dll"
run --avisynth "$work/other.dll"
expect 1 "Another AviSynth.dll is in the prefix already ($dll); nothing was replaced."
cmp -s "$dll" "$avsdll" || fail "$row: AviSynth.dll was replaced"

wineserver -k 2>/dev/null || true
[ $failures = 0 ] || exit 1
echo "All rows passed."
