#!/usr/bin/env bats
# Every function each shipped Windows binary imports must be on the reviewed list of
# functions that exist on the oldest Windows it supports, and its PE header must not
# ask for a newer one. A new import fails here until it is checked and listed.
# From CTest: OBJDUMP, ALLOWED (the list), and BINARIES separated by "|".

setup() {
  IFS='|' read -ra binaries <<<"$BINARIES"
  max_version=$(awk '$1 == "@subsystem" {print $2}' "$ALLOWED")
}

version_le() { [ "$(printf '%s\n%s\n' "$1" "$2" | sort -V | head -1)" = "$1" ]; }

@test "every import is on the reviewed list" {
  listed=$(awk -F'\t' '!/^[#@]/ && /!/ {print $1}' "$ALLOWED" | sort -u)
  for binary in "${binaries[@]}"; do
    unknown=$(comm -23 <("$BATS_TEST_DIRNAME/list_imports.sh" "$OBJDUMP" "$binary") <(echo "$listed"))
    [ -z "$unknown" ] || { echo "$(basename "$binary") imports functions not on $(basename "$ALLOWED"):" $unknown; return 1; }
  done
}

@test "no PE header asks for a newer Windows than the list's" {
  for binary in "${binaries[@]}"; do
    for field in OSystem Subsystem; do
      version=$("$OBJDUMP" -p "$binary" | awk -v f="$field" '$1 == "Major" f "Version" {major = $2} $1 == "Minor" f "Version" {minor = $2} END {print major "." minor}')
      version_le "$version" "$max_version" || { echo "$(basename "$binary") asks for $field version $version, above $max_version"; return 1; }
    done
  done
}
