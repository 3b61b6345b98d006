/*
 * Creates throwaway certificate authorities and server certificates with OpenSSL for HTTPS tests.
 * An authority makes its key and self-signed certificate on construction, and IssueServer signs a
 * fresh server key with it and writes both results as PEM files. NewCert fills the common fields,
 * and the callers then add issuer and extensions before they sign. OpenSSL failures pass through
 * Check and surface as exceptions.
 */
#include "test_certificates.hpp"

#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <cstdio>
#include <stdexcept>

namespace bm::net::test {
namespace {

void Check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("OpenSSL: ") + what);
}

KeyPtr NewKey() {
  KeyPtr key(EVP_EC_gen("P-256"));
  Check(key != nullptr, "key generation");
  return key;
}

long NextSerial() {
  // The counter is shared by the whole process, so certificates from one issuer differ in serial;
  // the first one gets 1001.
  static std::atomic<long> serial{1000};
  return ++serial;
}

void AddExtension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  // The context names issuer and subject, which the "hash" and "keyid" values need in order to
  // find the keys they refer to.
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  Check(ext != nullptr, "extension");
  const int added = X509_add_ext(cert, ext, -1);
  // X509_add_ext stores a copy, so the extension is freed whether or not it was added, and before
  // Check can throw.
  X509_EXTENSION_free(ext);
  Check(added == 1, "add extension");
}

CertPtr NewCert(EVP_PKEY* subjectKey, const std::string& commonName) {
  CertPtr cert(X509_new());
  Check(cert != nullptr, "certificate");
  // The version field counts from zero, so 2 means X.509 v3, the version that allows extensions.
  Check(X509_set_version(cert.get(), 2) == 1, "version");
  Check(ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), NextSerial()) == 1, "serial");
  // Validity runs from an hour ago to 24 hours ahead, so a small clock difference does not make
  // the certificate not yet valid.
  Check(X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600) != nullptr, "not before");
  Check(X509_gmtime_adj(X509_getm_notAfter(cert.get()), 24 * 3600) != nullptr, "not after");
  Check(X509_set_pubkey(cert.get(), subjectKey) == 1, "public key");
  X509_NAME* name = X509_get_subject_name(cert.get());
  Check(X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName.c_str()),
                                   -1, -1, 0) == 1,
        "subject");
  return cert;
}

// Writes the certificate if one is given, otherwise the key, so callers pass exactly one of the
// two.
void WritePem(const std::filesystem::path& path, X509* cert, EVP_PKEY* key) {
  FILE* file = std::fopen(path.c_str(), "w");
  Check(file != nullptr, "open PEM file");
  const bool ok = cert != nullptr ? PEM_write_X509(file, cert) == 1
                                  : PEM_write_PrivateKey(file, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
  // The file is closed before the result is checked, so a failed write does not leak it.
  std::fclose(file);
  Check(ok, "write PEM");
}

}  // namespace

TestCertificateAuthority::TestCertificateAuthority(const std::string& commonName) : key_(NewKey()) {
  cert_ = NewCert(key_.get(), commonName);
  // Issuer and subject are the same name, which makes this a self-signed root.
  Check(X509_set_issuer_name(cert_.get(), X509_get_subject_name(cert_.get())) == 1, "issuer");
  AddExtension(cert_.get(), cert_.get(), NID_basic_constraints, "critical,CA:TRUE");
  AddExtension(cert_.get(), cert_.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
  // The identifier is a hash of the public key, which NewCert has already set; server certificates
  // refer back to it.
  AddExtension(cert_.get(), cert_.get(), NID_subject_key_identifier, "hash");
  // The signature covers the fields and extensions, so signing comes last. X509_sign returns the
  // signature length, hence the test for more than 0.
  Check(X509_sign(cert_.get(), key_.get(), EVP_sha256()) > 0, "sign CA");
}

TestCertificateAuthority::Issued TestCertificateAuthority::IssueServer(const std::filesystem::path& stem,
                                                                       const std::string& altNames) const {
  KeyPtr key = NewKey();
  CertPtr cert = NewCert(key.get(), "brindlemoor test server");
  Check(X509_set_issuer_name(cert.get(), X509_get_subject_name(cert_.get())) == 1, "issuer");
  AddExtension(cert.get(), cert_.get(), NID_basic_constraints, "critical,CA:FALSE");
  AddExtension(cert.get(), cert_.get(), NID_key_usage, "critical,digitalSignature");
  AddExtension(cert.get(), cert_.get(), NID_ext_key_usage, "serverAuth");
  AddExtension(cert.get(), cert_.get(), NID_subject_alt_name, altNames.c_str());
  // "always" makes this fail if the authority's certificate has no subject key identifier.
  AddExtension(cert.get(), cert_.get(), NID_authority_key_identifier, "keyid:always");
  Check(X509_sign(cert.get(), key_.get(), EVP_sha256()) > 0, "sign server");
  // The suffix is appended to the stem, so server1 gives server1.crt and server1.key.
  Issued issued{stem.string() + ".crt", stem.string() + ".key"};
  WritePem(issued.cert, cert.get(), nullptr);
  WritePem(issued.key, nullptr, key.get());
  return issued;
}

void TestCertificateAuthority::WriteCert(const std::filesystem::path& path) const {
  WritePem(path, cert_.get(), nullptr);
}

}  // namespace bm::net::test
