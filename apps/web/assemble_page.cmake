cmake_minimum_required(VERSION 3.25)
# Puts the style, the page script and the compiled viewer into the template.
# Script text is kept from ending its element early: "</script" within it
# becomes "<\/script", which JavaScript reads the same.
file(READ ${TEMPLATE} page)
file(READ ${STYLE} style)
file(READ ${SCRIPT} script)
file(READ ${VIEWER} viewer)
foreach(part script viewer)
  string(REPLACE "</script" "<\\/script" ${part} "${${part}}")
endforeach()
string(REPLACE "/*@STYLE@*/" "${style}" page "${page}")
string(REPLACE "/*@SCRIPT@*/" "${script}" page "${page}")
string(REPLACE "/*@VIEWER@*/" "${viewer}" page "${page}")
file(WRITE ${OUT} "${page}")
