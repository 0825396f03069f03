# Installs the headers, the static library and a package config so that
# find_package(plinth) gives the target plinth::plinth.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

install(DIRECTORY ${PROJECT_SOURCE_DIR}/plinth
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
  FILES_MATCHING PATTERN "*.h")
install(TARGETS plinth_library EXPORT plinthTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT plinthTargets
  NAMESPACE plinth::
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/plinth)

configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/plinthConfig.cmake.in
  ${PROJECT_BINARY_DIR}/plinthConfig.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/plinth)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/plinthConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/plinthConfig.cmake
  ${PROJECT_BINARY_DIR}/plinthConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/plinth)
