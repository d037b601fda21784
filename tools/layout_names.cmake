# Lists every constant of the layout table as X(qualified name) lines, for
# tools/layout_inc.cpp to print with the values the compiler gives them.
# Usage: cmake -DHEADER=image_layout.h -DOUT=layout_names.inc -P layout_names.cmake
file(STRINGS "${HEADER}" lines)
set(prefix "")
set(out "// Made from ${HEADER} at build time.\n")
foreach(line IN LISTS lines)
  if(line MATCHES "^namespace ([A-Za-z0-9_]+) {")
    set(prefix "${CMAKE_MATCH_1}::")
  elseif(line MATCHES "^}  // namespace ([A-Za-z0-9_]+)$")
    if(prefix STREQUAL "${CMAKE_MATCH_1}::")
      set(prefix "")
    endif()
  elseif(line MATCHES "^inline constexpr [A-Za-z0-9_:]+ (k[A-Za-z0-9_]+)(\\[[^]]*\\])? *[={]")
    string(APPEND out "X(${prefix}${CMAKE_MATCH_1})\n")
  endif()
endforeach()
# Written only when it changes, so that the tool is rebuilt only then.
file(WRITE "${OUT}.new" "${out}")
file(COPY_FILE "${OUT}.new" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.new")
