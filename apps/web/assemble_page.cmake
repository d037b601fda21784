cmake_minimum_required(VERSION 3.25)
# Puts the style, the page's scripts (SCRIPTS, paths joined by commas, in
# order) and the compiled viewer into the template, and the page's content
# security policy in front of them: its own scripts and style by their
# hashes, WebAssembly, and nothing else, so no script a document smuggles in
# can run and the page can reach no network.
# Script text is kept from ending its element early: "</script" within it
# becomes "<\/script", which JavaScript reads the same.

# A SHA-256 digest, given in hexadecimal, in base64 as a policy names it.
function(base64_of_hex hex out)
  set(digits "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/")
  string(LENGTH "${hex}" length)
  set(result "")
  set(at 0)
  while(at LESS length)
    # Three bytes (six hexadecimal digits) at a time; the last group is padded.
    math(EXPR left "${length} - ${at}")
    set(take 6)
    if(left LESS 6)
      set(take ${left})
    endif()
    string(SUBSTRING "${hex}" ${at} ${take} group)
    math(EXPR missing "6 - ${take}")
    string(REPEAT "0" ${missing} zeros)
    math(EXPR bits "0x${group}${zeros}")
    foreach(shift 18 12 6 0)
      math(EXPR digit "(${bits} >> ${shift}) & 63")
      string(SUBSTRING "${digits}" ${digit} 1 c)
      string(APPEND result "${c}")
    endforeach()
    math(EXPR at "${at} + 6")
  endwhile()
  # 32 bytes: ten whole groups and two bytes, one "=" of padding.
  math(EXPR padding "(3 - (${length} / 2) % 3) % 3")
  if(padding GREATER 0)
    string(LENGTH "${result}" kept)
    math(EXPR kept "${kept} - ${padding}")
    string(SUBSTRING "${result}" 0 ${kept} result)
    string(REPEAT "=" ${padding} pad)
    string(APPEND result "${pad}")
  endif()
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

function(hash_source text out)
  string(SHA256 hex "${text}")
  base64_of_hex(${hex} digest)
  set(${out} "'sha256-${digest}'" PARENT_SCOPE)
endfunction()

file(READ ${TEMPLATE} page)
file(READ ${STYLE} style)
set(script "'use strict';\n")
string(REPLACE "," ";" SCRIPTS "${SCRIPTS}")
foreach(part IN LISTS SCRIPTS)
  file(READ ${part} text)
  string(APPEND script "${text}")
endforeach()
file(READ ${VIEWER} viewer)
foreach(part script viewer)
  string(REPLACE "</script" "<\\/script" ${part} "${${part}}")
endforeach()
set(start "tildeshowStart();")
string(FIND "${page}" "<script>${start}</script>" at)
if(at LESS 0)
  message(FATAL_ERROR "${TEMPLATE}: no <script>${start}</script>")
endif()

hash_source("${script}" script_hash)
hash_source("${viewer}" viewer_hash)
hash_source("${start}" start_hash)
hash_source("${style}" style_hash)
# The viewer's WebAssembly is in the page as a data: address, which its
# loader fetches before it decodes it itself.
set(policy "default-src 'none'; script-src ${script_hash} ${viewer_hash} ${start_hash} 'wasm-unsafe-eval'; style-src ${style_hash}; connect-src data:; base-uri 'none'; form-action 'none'")

string(REPLACE "/*@POLICY@*/" "${policy}" page "${page}")
string(REPLACE "/*@STYLE@*/" "${style}" page "${page}")
string(REPLACE "/*@SCRIPT@*/" "${script}" page "${page}")
string(REPLACE "/*@VIEWER@*/" "${viewer}" page "${page}")
file(WRITE ${OUT} "${page}")
