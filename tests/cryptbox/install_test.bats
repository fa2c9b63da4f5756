#!/usr/bin/env bats
# cmake --install of the native build, then a C program built against it twice:
# with find_package(cryptbox) and with pkg-config. From CTest: BUILD, the native build folder.

setup_file() {
  export PREFIX=$BATS_FILE_TMPDIR/prefix
  cmake --install "$BUILD" --prefix "$PREFIX" >/dev/null
  LIBDIR=$(dirname "$(find "$PREFIX" -name 'libcryptbox.so' | head -1)")
  # DES-ECB of "12345678" under key 12 34 56 78 00 00 00 00, from OpenSSL.
  EXPECTED=$(printf 12345678 | openssl enc -des-ecb -provider legacy -provider default -nopad \
    -K 1234567800000000 | xxd -p)
  export LIBDIR EXPECTED
}

@test "a program built with find_package(cryptbox) encrypts as OpenSSL does" {
  cmake -S "$BATS_TEST_DIRNAME/consumer" -B "$BATS_TEST_TMPDIR/consumer" -G Ninja -DCMAKE_PREFIX_PATH="$PREFIX" >/dev/null
  cmake --build "$BATS_TEST_TMPDIR/consumer" >/dev/null
  [ "$(LD_LIBRARY_PATH=$LIBDIR "$BATS_TEST_TMPDIR/consumer/consumer")" = "$EXPECTED" ]
}

@test "a program built with pkg-config encrypts as OpenSSL does" {
  # shellcheck disable=SC2046
  cc "$BATS_TEST_DIRNAME/consumer/main.c" $(PKG_CONFIG_PATH=$LIBDIR/pkgconfig pkg-config --cflags --libs cryptbox) \
    -o "$BATS_TEST_TMPDIR/by-pkg-config"
  [ "$(LD_LIBRARY_PATH=$LIBDIR "$BATS_TEST_TMPDIR/by-pkg-config")" = "$EXPECTED" ]
}

@test "the shared library exports Descrypt alone" {
  [ "$(nm -D --defined-only "$LIBDIR/libcryptbox.so" | awk '$2 == "T" {print $3}')" = Descrypt ]
}
