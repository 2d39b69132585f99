# Sourced by editor_test.sh and ../windows/editor_wine_test.sh: the editors'
# recovery files in RECOVERY (the declined ones apart). The script provides
# fail and CHECK.

recovery_maps() {
  find "$RECOVERY" -maxdepth 1 -name '*.bkm' 2>/dev/null | sort
}

recovery_absent() {
  [ -z "$(recovery_maps)" ] || fail "$1: a recovery file is still there: $(recovery_maps)"
}

# recovery_holds OPS: one of the recovery files holds the cells OPS make.
recovery_holds() {
  local file
  while IFS= read -r file; do
    [ -n "$file" ] && "${CHECK[@]}" checkmap "$file" --recovery --ops "$1" >/dev/null 2>&1 && return 0
  done < <(recovery_maps)
  return 1
}
