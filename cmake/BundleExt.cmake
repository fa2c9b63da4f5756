# The bundle's Ext folder as it ships: its files, its program, and the first stop
# and probe scripts, which are their templates as they stand before any Start.
#   cmake -DSOURCE=bundle/Ext -DTARGET=out/Ext -DHELPERS="a.exe|b.exe" -P BundleExt.cmake
file(REMOVE_RECURSE "${TARGET}")
file(MAKE_DIRECTORY "${TARGET}")
file(GLOB _files "${SOURCE}/*")
file(COPY ${_files} DESTINATION "${TARGET}")
string(REPLACE "|" ";" _helpers "${HELPERS}")
file(COPY ${_helpers} DESTINATION "${TARGET}")

foreach(_script B_Stop B_Port)
  file(READ "${SOURCE}/${_script}.ini" _text)
  # No Start has drawn names yet: the program stops the bundle's services all the same.
  string(REPLACE "stop J_SerVer_Apache J_SerVer_MySQL" "stop" _text "${_text}")
  string(REPLACE "J_SerVer_Apache J_SerVer_MySQL" "none, before the first Start" _text "${_text}")
  if(_text MATCHES "J_SerVer_")
    message(FATAL_ERROR "${_script}.ini holds a name token the first ${_script}.bat cannot fill")
  endif()
  file(WRITE "${TARGET}/${_script}.bat" "${_text}")
endforeach()
