# zlib's own functions are the oracle for the compression stream's output.
target_link_libraries(${target} PRIVATE ZLIB::ZLIB)
