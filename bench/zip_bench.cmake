# The peer: zlib's deflate and inflate called directly.
target_link_libraries(${target} PRIVATE ZLIB::ZLIB)
