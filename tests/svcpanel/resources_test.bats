#!/usr/bin/env bats
# The panel's pictures, icon and resources, read by independent parsers:
# file(1), icoutils' icotool and wrestool. From CTest: EXE, the built svcpanel.exe.

setup_file() {
  export RES="$BATS_TEST_DIRNAME/../../svcpanel/res"
  export ICON_IMAGES='--icon --index=1 --width=16 --height=16 --bit-depth=8 --palette-size=256
--icon --index=2 --width=24 --height=24 --bit-depth=8 --palette-size=256
--icon --index=3 --width=32 --height=32 --bit-depth=8 --palette-size=256
--icon --index=4 --width=16 --height=16 --bit-depth=32 --palette-size=0
--icon --index=5 --width=24 --height=24 --bit-depth=32 --palette-size=0
--icon --index=6 --width=32 --height=32 --bit-depth=32 --palette-size=0'
}

setup() { work=$BATS_TEST_TMPDIR; }

# Equal, or both shown.
same() { [ "$1" = "$2" ] || { printf ' got: %s\nwant: %s\n' "$1" "$2"; return 1; }; }
xpath() { xmllint --xpath "$1" "$work/manifest.xml" 2>/dev/null; }

@test "the pictures are the bitmaps the window and buttons are laid out for" {
  same "$(file -b "$RES/panel.bmp")" \
    "PC bitmap, Windows 3.x format, 510 x 316 x 24, image size 484112, resolution 3780 x 3780 px/m, cbSize 484166, bits offset 54"
  for button in start stop; do
    same "$(file -b "$RES/$button.bmp")" \
      "PC bitmap, Windows 3.x format, 16 x 16 x 32, image size 1024, resolution 3780 x 3780 px/m, cbSize 1078, bits offset 54"
  done
}

@test "the icon file holds six images: 16, 24 and 32 pixels, in 256 colours and in 32 bits" {
  same "$(stat -c %s "$RES/svcpanel.ico")" 13270
  same "$(icotool -l "$RES/svcpanel.ico")" "$ICON_IMAGES"
}

@test "the executable's resources are in Chinese (PRC): pictures, icon group 1 over 30001-30006, version, manifest" {
  same "$(wrestool -l "$EXE" | sed 's/ \[.*//')" "--type=2 --name=101 --language=2052
--type=2 --name=102 --language=2052
--type=2 --name=103 --language=2052
--type=3 --name=30001 --language=2052
--type=3 --name=30002 --language=2052
--type=3 --name=30003 --language=2052
--type=3 --name=30004 --language=2052
--type=3 --name=30005 --language=2052
--type=3 --name=30006 --language=2052
--type=14 --name=1 --language=2052
--type=16 --name=1 --language=2052
--type=24 --name=1 --language=0"
}

@test "icon group 1 rebuilt from the executable is the icon file" {
  wrestool -x --type=14 --name=1 "$EXE" -o "$work/group.ico"
  same "$(icotool -l "$work/group.ico")" "$ICON_IMAGES"
  # wrestool pads its rebuilt file; the directory and the six images must match byte for byte.
  cmp -n "$(stat -c %s "$RES/svcpanel.ico")" "$work/group.ico" "$RES/svcpanel.ico"
}

@test "the version resource: strings, 1.0.0.0, Chinese (PRC) in UTF-16" {
  wrestool -x --raw --type=16 --name=1 "$EXE" -o "$work/version.bin"
  same "$(iconv -f UTF-16LE -t UTF-8 "$work/version.bin" 2>/dev/null | tr -c '[:print:]' '\n' | grep -E '.{3,}' | paste -sd'|')" \
    "VS_VERSION_INFO|StringFileInfo|080404B0|FileVersion|1.00|ProductVersion|1.00|InternalName|svcpanel|OriginalFilename|svcpanel.exe|VarFileInfo|Translation"
  # VS_FIXEDFILEINFO follows the key: signature, struct version, then file and product version 1.0.0.0.
  same "$(od -An -tx4 -j40 -N24 "$work/version.bin" | tr -s ' \n' ' ' | sed 's/^ //; s/ $//')" \
    "feef04bd 00010000 00010000 00000000 00010000 00000000"
  same "$(tail -c 4 "$work/version.bin" | od -An -tx2 | tr -s ' ' | sed 's/^ //')" "0804 04b0"
}

@test "the manifest is well-formed XML asking for an administrator and naming Vista to 11" {
  wrestool -x --raw --type=24 --name=1 "$EXE" -o "$work/manifest.xml"
  xmllint --noout "$work/manifest.xml"
  same "$(xpath 'string(//*[local-name()="requestedExecutionLevel"]/@level)') $(xpath 'string(//*[local-name()="requestedExecutionLevel"]/@uiAccess)')" \
    "requireAdministrator false"
  same "$(xpath '//*[local-name()="supportedOS"]/@Id' | tr -s ' ' '\n' | grep -oE '[0-9a-f-]{36}' | paste -sd' ')" \
    "e2011457-1546-43c5-a5fe-008deee3d3f0 35138b9a-5d96-4fbd-8e2d-a2440225f93a 4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38 1f676c76-80e1-4239-95bb-83d0f6d0da78 8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a"
}
