# The libraries of the stack. Each floor links what it uses: the basics and
# the platform layers take the plain ones, the libraries of app/ all of
# them (tavelin_deps).
find_package(Qt6 6.4 REQUIRED COMPONENTS
  Core Network Gui Qml Quick QuickControls2 Concurrent WebSockets HttpServer Svg OpenGL Multimedia Test)
find_package(QCoro6 REQUIRED COMPONENTS Core Network WebSockets Qml)
find_package(Boost 1.81 REQUIRED COMPONENTS json)
find_package(OpenSSL 3 REQUIRED COMPONENTS Crypto)
find_package(ZLIB REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(LibXml2 REQUIRED)
find_package(ICU REQUIRED COMPONENTS uc i18n)
find_package(Qt6Keychain REQUIRED)
# QR codes read from camera frames.
find_package(ZXing REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(MPV REQUIRED IMPORTED_TARGET mpv)
# ffmpeg's log, which libmpv hands only to the first of several players.
pkg_check_modules(AVUTIL REQUIRED IMPORTED_TARGET libavutil)
# Their headers only: the program loads both at run time (platform/mpv).
add_library(tavelin_mpv_headers INTERFACE)
target_include_directories(tavelin_mpv_headers INTERFACE ${MPV_INCLUDE_DIRS} ${AVUTIL_INCLUDE_DIRS})
find_package(GTest REQUIRED)
find_package(benchmark REQUIRED)
find_package(Threads REQUIRED)

qcoro_enable_coroutines()

# What the basics use: Qt's core, network and worker pool, coroutines, JSON.
add_library(tavelin_deps_base INTERFACE)
target_link_libraries(tavelin_deps_base INTERFACE
  Qt6::Core Qt6::Network Qt6::Concurrent QCoro6::Core QCoro6::Network Boost::json Threads::Threads)
target_compile_definitions(tavelin_deps_base INTERFACE
  BOOST_JSON_NO_LIB
  TAVELIN_BACKEND_URL="${TAVELIN_BACKEND_URL}"
  TAVELIN_BACKEND_PUBLIC_KEY="${TAVELIN_BACKEND_PUBLIC_KEY}"
  TAVELIN_PRODUCT_SITE_URL="${TAVELIN_PRODUCT_SITE_URL}")
target_compile_options(tavelin_deps_base INTERFACE -Wall -Wextra)

# Everything the libraries of app/ use.
add_library(tavelin_deps INTERFACE)
target_link_libraries(tavelin_deps INTERFACE tavelin_deps_base
  Qt6::Gui Qt6::Qml Qt6::Quick Qt6::QuickControls2 Qt6::WebSockets Qt6::Svg Qt6::OpenGL
  QCoro6::WebSockets QCoro6::Qml
  OpenSSL::Crypto ZLIB::ZLIB SQLite::SQLite3 LibXml2::LibXml2
  ICU::uc ICU::i18n qt6keychain)
