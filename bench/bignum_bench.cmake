# GMP, the peer of the big-number benchmark, through pkg-config. Without it the
# benchmark is left out of the default build.
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(GMP QUIET IMPORTED_TARGET gmp)
endif()
if(TARGET PkgConfig::GMP)
  target_link_libraries(${target} PRIVATE PkgConfig::GMP)
else()
  message(STATUS "GMP not found: ${target} is not built")
  set_target_properties(${target} PROPERTIES EXCLUDE_FROM_ALL ON)
endif()
