# `cmake --install`: the library (component `library`: headers, libu4.a,
# libu4.so when built, the CMake package and the pkg-config file). The demo
# and the preload library are components of their own, left out of a plain
# install: `cmake --install build --component demo` (or `preload`).
include(CMakePackageConfigHelpers)

set(U4_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/u4)
set(U4_LIBRARY_TARGETS u4)
if(TARGET u4_shared)
  list(APPEND U4_LIBRARY_TARGETS u4_shared)
endif()
install(TARGETS ${U4_LIBRARY_TARGETS} EXPORT u4Targets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT library
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT library
  PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/u4 COMPONENT library)
install(TARGETS builder_demo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  COMPONENT demo EXCLUDE_FROM_ALL)
if(TARGET no_pi_preload)
  install(TARGETS no_pi_preload LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    COMPONENT preload EXCLUDE_FROM_ALL)
endif()

# The package: u4::u4_static always, u4::u4_shared when the build made it,
# and u4::u4 naming the shared form when there is one (see u4Config.cmake.in).
install(EXPORT u4Targets NAMESPACE u4:: DESTINATION ${U4_CMAKE_DIR} COMPONENT library)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/u4Config.cmake.in
  ${PROJECT_BINARY_DIR}/u4Config.cmake INSTALL_DESTINATION ${U4_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/u4ConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/u4Config.cmake ${PROJECT_BINARY_DIR}/u4ConfigVersion.cmake
  DESTINATION ${U4_CMAKE_DIR} COMPONENT library)

# The .pc file finds the prefix from its own folder, so the install can move.
# No -std flag: u4 needs C++20 or later, and the program chooses which.
file(RELATIVE_PATH U4_PC_TO_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
configure_file(${CMAKE_CURRENT_LIST_DIR}/u4.pc.in ${PROJECT_BINARY_DIR}/u4.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/u4.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
  COMPONENT library)
