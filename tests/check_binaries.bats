#!/usr/bin/env bats
# The Windows binaries as a user's machine sees them: cryptbox.dll exports exactly
# Descrypt at ordinal 1, and nothing needs a DLL that Windows itself lacks.
# From CTest: OBJDUMP, and BINARIES, the shipped binaries separated by "|".

setup() { IFS='|' read -ra binaries <<<"$BINARIES"; }

@test "each binary needs only Windows' own DLLs and cryptbox.dll" {
  # Windows' own DLLs, and cryptbox.dll, which ships beside the programs that use it.
  local allowed='^(KERNEL32|USER32|GDI32|ADVAPI32|SHELL32|WS2_32|IPHLPAPI|msvcrt|cryptbox)\.dll$'
  for binary in "${binaries[@]}"; do
    bad=$("$OBJDUMP" -p "$binary" | awk '/DLL Name:/ {print $3}' | sort -u | grep -viE "$allowed" || true)
    [ -z "$bad" ] || { echo "$(basename "$binary") imports $bad"; return 1; }
  done
}

@test "cryptbox.dll exports Descrypt alone, by name and as ordinal 1" {
  for binary in "${binaries[@]}"; do
    [[ $(basename "$binary") == cryptbox.dll ]] || continue
    table=$("$OBJDUMP" -p "$binary" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | grep -E '^\s+\[')
    [ "$table" = "$(printf '\t[   0] Descrypt')" ]
    [ "$("$OBJDUMP" -p "$binary" | grep -oP 'Ordinal Base \K\d+')" = 1 ]
    [ "$("$OBJDUMP" -p "$binary" | grep -cE '^\s+\[\s*[0-9]+\] \+base\[')" = 1 ]
    return 0
  done
  echo "no cryptbox.dll among $BINARIES"
  return 1
}
