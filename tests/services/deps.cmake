# Real local HTTP/HTTPS servers: the net tests' server and certificate authority, shared here.
if(NOT TARGET PkgConfig::HTTPLIB)
  pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
endif()
if(NOT TARGET bm_test_servers)
  add_library(bm_test_servers STATIC ${CMAKE_CURRENT_LIST_DIR}/../net/local_server.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../net/test_certificates.cpp)
  target_include_directories(bm_test_servers PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)
  target_link_libraries(bm_test_servers PUBLIC bm_flags PkgConfig::HTTPLIB OpenSSL::SSL OpenSSL::Crypto)
endif()
set(_deps bm_content bm_test_servers)
