#!/usr/bin/env bats
# The descrypt command: round trips against OpenSSL's DES, and clear failures.
# From CTest: DESCRYPT, the built command.

bats_require_minimum_version 1.5.0

openssl_hex() { # zero-filled message bytes on stdin
  openssl enc -des-ecb -provider legacy -provider default -nopad -K 1234567800000000 | xxd -p | tr -d '\n'
}
same() { [ "$1" = "$2" ] || { printf ' got: %q\nwant: %q\n' "$1" "$2"; return 1; }; }
# command... -> "exit code: first stderr line"
status_and_message() {
  local status=0
  "$@" >/dev/null 2>"$BATS_TEST_TMPDIR/err" || status=$?
  echo "$status: $(head -1 "$BATS_TEST_TMPDIR/err")"
}

setup() { hex=$(printf '12345678' | openssl_hex); }

@test "encrypts an argument, and stdin bytes as they are" {
  same "$("$DESCRYPT" -e -k 12345678 'Hello, Velmora!')" "$(printf 'Hello, Velmora!\0' | openssl_hex)"
  same "$(printf 'a\nb\0c' | "$DESCRYPT" -e -k 12345678)" "$(printf 'a\nb\0c\0\0\0' | openssl_hex)"
}

@test "decrypts hex, upper case too, and from stdin with a line end" {
  same "$("$DESCRYPT" -d -k 12345678 "${hex^^}")" 12345678
  same "$(echo "$hex" | "$DESCRYPT" -d -k 12345678)" 12345678
}

@test "refuses a short key, a bad length, non-hex, an unknown option and no arguments, on stderr" {
  for bad in "-e -k 1234 text" "-d -k 12345678 0011" "-d -k 12345678 zz112233445566778" "-x" ""; do
    # shellcheck disable=SC2086
    run --separate-stderr "$DESCRYPT" $bad </dev/null
    [ "$status" -ne 0 ] || { echo "accepted: descrypt $bad"; return 1; }
    [ -n "$stderr" ] || { echo "no message: descrypt $bad"; return 1; }
  done
}

@test "-- ends the options: a message may begin with -" {
  same "$("$DESCRYPT" -e -k 12345678 -- -n)" "$(printf -- '-n\0\0\0\0\0\0' | openssl_hex)"
}

@test "a failed write is an error: a full disk, a closed standard output" {
  same "$(status_and_message bash -c "'$DESCRYPT' -e -k 12345678 hello </dev/null >/dev/full")" \
    "1: descrypt: cannot write the output"
  same "$(status_and_message bash -c "'$DESCRYPT' -d -k 12345678 $hex </dev/null >&-")" \
    "1: descrypt: cannot write the output"
}

# The third read of standard input fails (EIO), after what the first two gave was written.
@test "a read error is an error, never the end of the input, both ways" {
  for mode in -e -d; do
    if [ "$mode" = -e ]; then head -c 400000 /dev/zero; else head -c 400000 /dev/zero | tr '\0' 0; fi \
      >"$BATS_TEST_TMPDIR/in"
    strace -f -e trace=read -o "$BATS_TEST_TMPDIR/reads" "$DESCRYPT" "$mode" -k 12345678 \
      <"$BATS_TEST_TMPDIR/in" >/dev/null 2>&1 || true
    nth=$(grep -o 'read([0-9]*' "$BATS_TEST_TMPDIR/reads" | grep -n 'read(0$' | sed -n 3p | cut -d: -f1)
    same "$(status_and_message strace -f -o /dev/null -e trace=read -e inject=read:error=EIO:when="$nth" \
      "$DESCRYPT" "$mode" -k 12345678 <"$BATS_TEST_TMPDIR/in")" "1: descrypt: cannot read the input"
  done
}

@test "stdin that cannot be read at all, and a line end before the last digit, are refused" {
  same "$(status_and_message "$DESCRYPT" -e -k 12345678 </)" "1: descrypt: cannot read the input"
  same "$(status_and_message bash -c "printf '%s\n%s' $hex $hex | '$DESCRYPT' -d -k 12345678 >/dev/null")" \
    "1: descrypt: input is not hex text in whole 16-digit blocks"
}

# Far larger than its buffers, within a virtual memory cap of 64 MiB (the whole stream
# would need well over 100): the same bytes as OpenSSL both ways.
stream() { head -c $((32 * 1024 * 1024 + 5)) /dev/zero | tr '\0' 'v'; }

@test "a 32 MiB stream encrypts as OpenSSL does, in bounded memory" {
  same "$( (ulimit -v 65536; stream | "$DESCRYPT" -e -k 12345678) | sha256sum)" \
    "$( { (stream; printf '\0\0\0') | openssl_hex; echo; } | sha256sum)"
}

@test "and decrypts back in bounded memory" {
  same "$(stream | "$DESCRYPT" -e -k 12345678 | (ulimit -v 65536; "$DESCRYPT" -d -k 12345678) | sha256sum)" \
    "$( (stream; printf '\0\0\0') | sha256sum)"
}
