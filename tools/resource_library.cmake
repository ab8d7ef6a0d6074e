# The resource library kestrum.rcc beside the program (the build folder, whose Data/ is the
# ready data folder): the textures and named bitmaps that kestrum_artwork draws, packed by
# rcc. The program loads it at run time and uses its built-in bitmaps when it is missing.
add_executable(kestrum_artwork kestrum_artwork.cpp)
kestrum_warnings(kestrum_artwork)
target_link_libraries(kestrum_artwork PRIVATE kestrum_shell_windows)

set(KESTRUM_RESOURCE_LIBRARY ${CMAKE_BINARY_DIR}/kestrum.rcc CACHE INTERNAL "The build's resource library")
add_custom_command(OUTPUT ${KESTRUM_RESOURCE_LIBRARY}
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
          $<TARGET_FILE:kestrum_artwork> ${CMAKE_CURRENT_BINARY_DIR}/artwork
  COMMAND Qt6::rcc --binary ${CMAKE_CURRENT_BINARY_DIR}/artwork/kestrum.qrc -o ${KESTRUM_RESOURCE_LIBRARY}
  DEPENDS kestrum_artwork
  COMMENT "Resource library ${KESTRUM_RESOURCE_LIBRARY}"
  VERBATIM)
add_custom_target(kestrum_resource_library ALL DEPENDS ${KESTRUM_RESOURCE_LIBRARY})
