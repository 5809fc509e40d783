#!/usr/bin/env bash
# make demo: SORTDESK on the bundled sample BBS, in a fresh scratch copy each run.
#   scripts/demo.sh BIN_DIR
# Drive C of the sample is <scratch>/c and drive D is <scratch>/d (DOS_DRIVES).
set -eu
bin=${1:?usage: scripts/demo.sh BIN_DIR}
bin=$(cd "$bin" && pwd)
here=$(cd "$(dirname "$0")/.." && pwd)
sample=$here/sample/sortdesk

if [ ! -x "$bin/SORTDESK" ]; then
    echo "demo: $bin/SORTDESK is not built (run: make build)" >&2
    exit 1
fi
if [ ! -t 0 ] || [ ! -t 1 ]; then
    echo "demo: SORTDESK is a screen program; run the demo in a terminal" >&2
    exit 1
fi

scratch=$(mktemp -d "${TMPDIR:-/tmp}/sortdesk-demo.XXXXXX")
cp -R "$sample/." "$scratch/"
rm -f "$scratch/.gitattributes"
# Every target directory but C:\FILES\NEW, which the missing-directory dialog offers to make.
mkdir -p "$scratch/c/FILES/GAMES" "$scratch/c/FILES/PROG" "$scratch/c/FILES/DOCS" \
         "$scratch/d/ARCHIVE/OLD" "$scratch/d/CDROM/VOL1" "$scratch/d/CDROM/VOL2"
# The uploads arrived on the evening of 21 December; the moved files keep that date.
find "$scratch/c/MLBS/INCOMING" -type f -exec touch -d '2026-12-21 21:14:00' {} +
touch -d '2026-12-21 23:59:00' "$scratch/c/MLBS/UPLOADS"

cd "$scratch/c"
export DOS_DRIVES="C=$scratch/c;D=$scratch/d"
export DEMO_C="$scratch/c" DEMO_D="$scratch/d"   # for the shell of the missing-directory dialog
status=0
"$bin/SORTDESK" 'C:\MLBS\NODE1' || status=$?

echo
echo "SORTDESK ended with exit code $status. The sample BBS is in $scratch:"
echo "  drive C = $scratch/c, drive D = $scratch/d"
echo "  C:\\MLBS holds DIR1..DIR5, UPLOADS, uploads.bac and UPLOADS.TMP."
echo "Each run starts from a fresh copy; old ones go with: rm -rf ${TMPDIR:-/tmp}/sortdesk-demo.*"
