# OpenSSL is the oracle of the differential digest tests; without it those
# tests are skipped and the published vectors still run.
if(TARGET OpenSSL::Crypto)
  target_link_libraries(${target} PRIVATE OpenSSL::Crypto)
  target_compile_definitions(${target} PRIVATE PLINTH_HAVE_OPENSSL=1)
endif()
