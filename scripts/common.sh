# Where the repository is, and the scripts' shared pieces, one concern a
# file in scripts/lib/. Sourced, not run.

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
for piece in packages build source debian wheel sodium windows; do
  source "$ROOT/scripts/lib/$piece.sh"
done
unset piece
