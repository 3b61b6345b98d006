# Local HTTP/HTTPS servers come from cpp-httplib (see tests/CMakeLists.txt).
set(_deps bm_net bm_game PkgConfig::HTTPLIB OpenSSL::SSL OpenSSL::Crypto)
