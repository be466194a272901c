# Every outside library the project links, found once here. scripts/deps.sh installs them.
find_package(Threads REQUIRED)
find_package(Boost 1.81 REQUIRED COMPONENTS url)
find_package(CURL REQUIRED)
find_package(OpenSSL 3 REQUIRED)
find_package(fmt REQUIRED)
find_package(spdlog REQUIRED)
find_package(nlohmann_json REQUIRED)
find_package(pugixml REQUIRED)
find_package(LibArchive REQUIRED)
find_package(tomlplusplus REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(BROTLI REQUIRED IMPORTED_TARGET libbrotlienc libbrotlidec)
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig freetype2)
pkg_check_modules(LIBSECRET REQUIRED IMPORTED_TARGET libsecret-1)
pkg_check_modules(LIBLZMA REQUIRED IMPORTED_TARGET liblzma)
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
find_package(PNG REQUIRED)
# Full Unicode lower case and character properties (content search and listings)
find_package(ICU REQUIRED COMPONENTS uc)
# The native windows (src/shell/window/): GTK 3 with WebKitGTK 4.1.
pkg_check_modules(WEBKIT REQUIRED IMPORTED_TARGET webkit2gtk-4.1 gtk+-3.0)
# The tests of the native windows take pictures of their virtual display and click in it.
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11 xtst)
if(FERNWICK_TESTS)
  find_package(GTest REQUIRED)
endif()
if(FERNWICK_BENCH)
  find_package(benchmark REQUIRED)
endif()

# Asio is used header-only with coroutines; one definition set for every target.
add_library(fw_asio INTERFACE)
target_link_libraries(fw_asio INTERFACE Boost::boost Threads::Threads)
target_compile_definitions(fw_asio INTERFACE
  BOOST_ASIO_NO_DEPRECATED BOOST_ASIO_HAS_CO_AWAIT)

# Go (golang-go with golang-github-hashicorp-yamux-dev and golang-github-gorilla-websocket-dev)
# builds the independent Yamux peer of the co-op tunnel's interop tests and bench, offline; the
# tests skip without it (tests/coop/tunnel/CMakeLists.txt).
