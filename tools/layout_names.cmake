# Lists every constant of the given headers as X(qualified name) lines, for
# tools/layout_inc.cpp to print with the values the compiler gives them.
# Usage: cmake "-DHEADERS=a.h;b.h" -DOUT=layout_names.inc -P layout_names.cmake
set(out "// Made from ${HEADERS} at build time.\n")
foreach(header IN LISTS HEADERS)
  file(STRINGS "${header}" lines)
  set(namespaces "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^namespace ([A-Za-z0-9_:]+) {")
      list(APPEND namespaces "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^}  // namespace ([A-Za-z0-9_:]+)$")
      list(POP_BACK namespaces)
    elseif(line MATCHES "^inline constexpr [A-Za-z0-9_:]+ (k[A-Za-z0-9_]+)(\\[[^]]*\\])? *[={]")
      list(JOIN namespaces "::" prefix)
      string(APPEND out "X(${prefix}::${CMAKE_MATCH_1})\n")
    endif()
  endforeach()
endforeach()
# Written only when it changes, so that the tool is rebuilt only then.
file(WRITE "${OUT}.new" "${out}")
file(COPY_FILE "${OUT}.new" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.new")
