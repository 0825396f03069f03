# OpenSSL's EVP digests are the peer of MD5 and SHA-1.
if(NOT TARGET OpenSSL::Crypto)
  find_package(OpenSSL QUIET)
endif()
if(TARGET OpenSSL::Crypto)
  target_link_libraries(${target} PRIVATE OpenSSL::Crypto)
  target_compile_definitions(${target} PRIVATE PLINTH_HAVE_OPENSSL=1)
endif()
