# GLib's GHashTable is the peer of the hash table benchmark.
find_package(PkgConfig REQUIRED)
pkg_check_modules(GLIB REQUIRED IMPORTED_TARGET glib-2.0)
target_link_libraries(${target} PRIVATE PkgConfig::GLIB)
