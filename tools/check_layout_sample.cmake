# Fails when the copy of the layout include kept for readers differs from
# the one the build makes.
# Usage: cmake -DSAMPLE=realmode/layout.inc.sample -DMADE=<build>/layout.inc -P check_layout_sample.cmake
file(READ "${SAMPLE}" sample)
file(READ "${MADE}" made)
if(NOT sample STREQUAL made)
  message(FATAL_ERROR "${SAMPLE} is not the layout include the build makes: copy ${MADE} over it")
endif()
