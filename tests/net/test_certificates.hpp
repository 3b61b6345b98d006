#pragma once
// A throw-away certificate authority and server certificates made with OpenSSL, written as
// PEM files, so HTTPS tests need no files from outside the test.
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace bm::net::test {

struct KeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertFree {
  void operator()(X509* cert) const { X509_free(cert); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyFree>;
using CertPtr = std::unique_ptr<X509, CertFree>;

class TestCertificateAuthority {
 public:
  explicit TestCertificateAuthority(const std::string& commonName);

  // A server certificate for the subject alternative names ("DNS:localhost", "IP:127.0.0.1"),
  // signed by this authority; writes <stem>.crt and <stem>.key, returns their paths.
  struct Issued {
    std::filesystem::path cert;
    std::filesystem::path key;
  };
  Issued IssueServer(const std::filesystem::path& stem, const std::string& altNames) const;

  // Writes the authority's own certificate (a CA bundle of one).
  void WriteCert(const std::filesystem::path& path) const;

 private:
  KeyPtr key_;
  CertPtr cert_;
};

}  // namespace bm::net::test
