#!/usr/bin/env bash
# bkmtool as git's textconv and merge driver in a real repository, set up
# as the README says:
#
#   git_test.sh BKMTOOL
#
# Two branches painting different cells merge cleanly and the result holds
# both; two painting one cell differently conflict, the cell is listed and
# ours is kept; git diff shows the changed row as text.
set -uo pipefail
BKMTOOL="$(realpath "${1:?usage: git_test.sh BKMTOOL}")"

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

WORK="$(mktemp -d "${TMPDIR:-/tmp}/bkmgit.XXXXXX")"
trap 'rm -rf "$WORK"' EXIT
cd "$WORK" || exit 1

git init -q -b main repo && cd repo || fail "git init"
git config user.name tester
git config user.email tester@example.invalid
echo '*.bkm diff=bkm merge=bkm' >.gitattributes
git config diff.bkm.textconv "'$BKMTOOL' textconv"
git config merge.bkm.driver "'$BKMTOOL' merge %O %A %B -o %A"

# paint MAP COLUMN ROW TILE: one cell set, through a CSV.
paint() {
  "$BKMTOOL" convert "$1" "$WORK/cells.csv" || fail "convert $1 to CSV"
  awk -F, -v OFS=, -v c="$(($2 + 1))" -v r="$(($3 + 1))" -v t="$4" 'NR == r { $c = t } { print }' \
    "$WORK/cells.csv" >"$WORK/painted.csv"
  "$BKMTOOL" convert "$WORK/painted.csv" "$1" || fail "convert back to $1"
  rm -f "$WORK/cells.csv" "$WORK/painted.csv"
}

# cell MAP COLUMN ROW: the tile number there.
cell() {
  "$BKMTOOL" convert "$1" "$WORK/read.csv" || fail "convert $1 to CSV"
  awk -F, -v c="$(($2 + 1))" -v r="$(($3 + 1))" 'NR == r { print $c }' "$WORK/read.csv"
  rm -f "$WORK/read.csv"
}

awk 'BEGIN { for (r = 0; r < 81; ++r) { line = ""; for (c = 0; c < 64; ++c) line = line (c ? "," : "") (r * 64 + c) % 50; print line } }' \
  >"$WORK/base.csv"
"$BKMTOOL" convert "$WORK/base.csv" level.bkm || fail "the first map"
git add .gitattributes level.bkm && git commit -qm base || fail "commit base"

# git diff through textconv: the row that changed, as text.
paint level.bkm 12 40 777
said=$(git diff level.bkm) || fail "git diff"
grep -q '^+row 40:.* 777' <<<"$said" || fail "git diff shows no changed row 40:
$said"
grep -q '^-row 40:' <<<"$said" || fail "git diff shows no old row 40:
$said"
[ "$(grep -c '^[-+]row' <<<"$said")" -eq 2 ] || fail "git diff changes more than row 40:
$said"
git checkout -q level.bkm

# Different cells on two branches: a clean merge holding both.
git checkout -q -b left main && paint level.bkm 3 5 41 && git commit -qam left || fail "commit left"
git checkout -q -b right main && paint level.bkm 60 70 42 && git commit -qam right || fail "commit right"
git checkout -q left
said=$(git merge -q --no-edit right 2>&1) || fail "a clean merge failed: $said"
[ "$(cell level.bkm 3 5)" = 41 ] || fail "the merge lost the left branch's cell"
[ "$(cell level.bkm 60 70)" = 42 ] || fail "the merge lost the right branch's cell"
"$BKMTOOL" diff "$WORK/base.csv" level.bkm >"$WORK/diff.txt"
[ $? -eq 1 ] || fail "diff of the merge against the base: not exit 1"
[ "$(cat "$WORK/diff.txt")" = "3,5: $(((5 * 64 + 3) % 50)) -> 41
60,70: $(((70 * 64 + 60) % 50)) -> 42
2 of 5184 cells differ" ] || fail "the merge changed other cells: $(cat "$WORK/diff.txt")"

# One cell painted differently on both: a conflict, listed, ours kept.
git checkout -q -b mine main && paint level.bkm 7 8 11 && paint level.bkm 9 9 13 && git commit -qam mine \
  || fail "commit mine"
git checkout -q -b yours main && paint level.bkm 7 8 22 && paint level.bkm 20 9 14 && git commit -qam yours \
  || fail "commit yours"
git checkout -q mine
status=0
said=$(git merge --no-edit yours 2>&1) || status=$?
[ $status -eq 1 ] || fail "a conflicting merge: exit $status, expected 1: $said"
grep -q "^7,8: ours 11, theirs 22 (base $(((8 * 64 + 7) % 50)))$" <<<"$said" \
  || fail "the conflict is not listed: $said"
grep -q '^1 cell in conflict, written as ours$' <<<"$said" || fail "no conflict summary: $said"
grep -q 'CONFLICT.*level.bkm' <<<"$said" || fail "git does not report the conflict: $said"
git ls-files -u level.bkm | grep -q . || fail "level.bkm is not left unmerged"
[ "$(cell level.bkm 7 8)" = 11 ] || fail "the cell in conflict is not ours"
[ "$(cell level.bkm 9 9)" = 13 ] && [ "$(cell level.bkm 20 9)" = 14 ] \
  || fail "the cells changed on one side are not both in the conflicted merge"
git merge --abort || fail "merge --abort"
echo "bkmtool in git: every check passed"
