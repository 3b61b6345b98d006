# Local HTTP/HTTPS servers come from cpp-httplib, whose implementation is a shared library.
if(NOT TARGET PkgConfig::HTTPLIB)
  pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
endif()
set(_deps bm_net bm_game PkgConfig::HTTPLIB OpenSSL::SSL OpenSSL::Crypto)
