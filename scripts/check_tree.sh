#!/usr/bin/env bash
# The house rules that hold for the whole tree: every C++ file is formatted
# as .clang-format says, and no two modules of the product include each
# other, directly or round a circle. Run by ./test.sh before it builds.
set -euo pipefail
cd "$(dirname "$0")/.."

if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -d '' sources < <(git ls-files -z -- '*.cpp' '*.h')
else
  mapfile -d '' sources < <(find editor model lib tools tests bench fuzz \( -name '*.cpp' -o -name '*.h' \) -print0)
fi
if ! clang-format --dry-run -Werror "${sources[@]}"; then
  echo "Not formatted as .clang-format says: run clang-format -i on the files above." >&2
  exit 1
fi
python3 scripts/include_cycles.py . editor model lib tools
echo "Tree checks passed: ${#sources[@]} C++ files formatted, no include circle."
