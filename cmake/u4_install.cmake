# `cmake --install`: headers, libu4.a, builder_demo, no_pi_preload.so, a CMake
# package (find_package(u4 CONFIG) gives u4::u4) and a pkg-config file.
include(CMakePackageConfigHelpers)

install(TARGETS u4 EXPORT u4Targets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/u4)
install(TARGETS builder_demo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET no_pi_preload)
  install(TARGETS no_pi_preload LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
endif()

set(U4_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/u4)
install(EXPORT u4Targets NAMESPACE u4:: DESTINATION ${U4_CMAKE_DIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/u4Config.cmake.in
  ${PROJECT_BINARY_DIR}/u4Config.cmake INSTALL_DESTINATION ${U4_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/u4ConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/u4Config.cmake ${PROJECT_BINARY_DIR}/u4ConfigVersion.cmake
  DESTINATION ${U4_CMAKE_DIR})

# The .pc file finds the prefix from its own folder, so the install can move.
file(RELATIVE_PATH U4_PC_TO_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
configure_file(${CMAKE_CURRENT_LIST_DIR}/u4.pc.in ${PROJECT_BINARY_DIR}/u4.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/u4.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
