# The decimal / hex conversion the tests share with the tool, and GMP as the
# oracle of the differential tests (skipped when GMP is missing).
target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tools/plinth/bignum_text.cpp)
if(TARGET PkgConfig::GMP)
  target_link_libraries(${target} PRIVATE PkgConfig::GMP)
  target_compile_definitions(${target} PRIVATE PLINTH_HAVE_GMP=1)
endif()
