# The real-mode viewer every image carries: realmode/viewer.asm assembled by
# NASM with an include of the layout made from src/image/image_layout.h, so
# that no address is written twice. The region check prints each code
# region's bytes used and free, fails naming the bytes over, and writes the
# bytes the image writer puts into the code regions (into the image floor).
find_program(NASM_EXECUTABLE nasm REQUIRED)
set(GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
set(LAYOUT_NAMES ${GENERATED_DIR}/layout_names.inc)
set(LAYOUT_INC ${GENERATED_DIR}/realmode/layout.inc)
# The PC's screen and the text bytes (platform) go with the layout.
set(LAYOUT_HEADERS src/platform/text_screen.h src/platform/text_bytes.h src/image/image_layout.h)
list(TRANSFORM LAYOUT_HEADERS PREPEND ${CMAKE_SOURCE_DIR}/ OUTPUT_VARIABLE layout_header_paths)
list(JOIN layout_header_paths "$<SEMICOLON>" layout_header_paths)
add_custom_command(
  OUTPUT ${LAYOUT_NAMES}
  COMMAND ${CMAKE_COMMAND} -DHEADERS=${layout_header_paths}
          -DOUT=${LAYOUT_NAMES} -P ${CMAKE_SOURCE_DIR}/tools/layout_names.cmake
  DEPENDS ${LAYOUT_HEADERS} tools/layout_names.cmake
  COMMENT "Listing the constants of the image layout" VERBATIM)
add_executable(layout_inc tools/layout_inc.cpp ${LAYOUT_NAMES})
# The tools make part of the image floor, so they see its headers and the
# platform's (the scan codes and text bytes) without linking them.
target_include_directories(layout_inc PRIVATE
  $<TARGET_PROPERTY:tildeshow_image,INTERFACE_INCLUDE_DIRECTORIES>
  $<TARGET_PROPERTY:tildeshow_platform,INTERFACE_INCLUDE_DIRECTORIES> ${GENERATED_DIR})
target_compile_options(layout_inc PRIVATE ${TILDESHOW_WARNINGS})
add_custom_command(
  OUTPUT ${LAYOUT_INC}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${GENERATED_DIR}/realmode
  COMMAND layout_inc ${LAYOUT_INC}
  DEPENDS layout_inc
  COMMENT "Making realmode/layout.inc from the image layout")
add_custom_target(realmode_layout DEPENDS ${LAYOUT_INC})

# nasm_program(OUTPUT SOURCE): a flat binary, its symbol map
# beside it (OUTPUT.map), the layout include and SOURCE's folder on the path.
function(nasm_program output source)
  get_filename_component(source_dir ${source} DIRECTORY)
  file(WRITE ${output}.pre "[map symbols ${output}.map]\n")
  add_custom_command(
    OUTPUT ${output} ${output}.map
    COMMAND ${NASM_EXECUTABLE} -f bin -w+error -I${GENERATED_DIR}/realmode/ -I${source_dir}/
            -p ${output}.pre -MD ${output}.d -MT ${output} -o ${output} ${source}
    DEPENDS ${source} ${LAYOUT_INC}
    DEPFILE ${output}.d
    COMMENT "Assembling ${source}")
endfunction()

if(NOT EXISTS ${CMAKE_SOURCE_DIR}/realmode/viewer.asm)
  message(FATAL_ERROR "realmode/viewer.asm is missing: every image's viewer code is assembled from it")
endif()
set(VIEWER_CODE_CPP ${GENERATED_DIR}/viewer_code.cpp)
file(GLOB REALMODE_ASM CONFIGURE_DEPENDS realmode/*.asm)
add_executable(viewer_code tools/viewer_code.cpp)
target_include_directories(viewer_code PRIVATE
  $<TARGET_PROPERTY:tildeshow_image,INTERFACE_INCLUDE_DIRECTORIES>
  $<TARGET_PROPERTY:tildeshow_platform,INTERFACE_INCLUDE_DIRECTORIES>)
target_compile_options(viewer_code PRIVATE ${TILDESHOW_WARNINGS})
add_custom_command(
  OUTPUT ${VIEWER_CODE_CPP}
  COMMAND viewer_code ${NASM_EXECUTABLE} ${GENERATED_DIR}/realmode
          ${CMAKE_SOURCE_DIR}/realmode/viewer.asm ${VIEWER_CODE_CPP}
  DEPENDS viewer_code ${LAYOUT_INC} ${REALMODE_ASM}
  DEPFILE ${GENERATED_DIR}/realmode/viewer.d
  COMMENT "Assembling the real-mode viewer and checking it against the code regions")
target_sources(tildeshow_image PRIVATE ${VIEWER_CODE_CPP})
