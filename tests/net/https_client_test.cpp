/*
 * Checks which server certificates the HTTPS client accepts and which it refuses. The fixture
 * creates two certificate authorities and writes the certificate of one into a temporary folder,
 * as the bundle a client can be told to trust. FetchFrom issues a server certificate, starts a
 * local HTTPS server with it and sends one request. The tests vary the signing authority, the
 * alternative names, the host and the bundle, then inspect the finished request.
 */
#include <gtest/gtest.h>

#include "local_server.hpp"
#include "net_test_support.hpp"
#include "test_certificates.hpp"

namespace bm::net::test {
namespace {

const std::string kBody = R"({"CaptureDisabler":[{"name":"unsecure","Value":80}]})";

class HttpsTest : public ::testing::Test {
 protected:
  HttpsTest() : trusted_("brindlemoor test CA"), stranger_("somebody else's CA") {
    trusted_.WriteCert(folder_ / "trusted-ca.pem");
  }

  std::string TrustedBundle() const { return folder_ / "trusted-ca.pem"; }

  // Serves the body over HTTPS with a certificate from `ca` and fetches it at `host`.
  std::unique_ptr<HttpRequest> FetchFrom(const TestCertificateAuthority& ca, const std::string& altNames,
                                         const std::string& host, const std::string& caBundle) {
    // The counter gives each call its own file stem, server1 and then server2, so calls in a loop
    // do not overwrite each other's certificate files.
    const auto issued = ca.IssueServer(folder_ / ("server" + std::to_string(++servers_)), altNames);
    LocalServer server(issued.cert.string(), issued.key.string());
    server.Routes().Get(
        "/Brindlemoor/BrindlemoorUnsecureEvent.json",
        [](const httplib::Request&, httplib::Response& res) { res.set_content(kBody, "application/json"); });
    server.Start();
    HttpOptions options;
    options.caBundle = caBundle;
    HttpClient client(options);
    // The server is a local that stops on return, so the request has to be awaited inside Fetch
    // before this scope ends.
    return Fetch(client, server.Url("/Brindlemoor/BrindlemoorUnsecureEvent.json", host));
  }

  TempFolder folder_;
  TestCertificateAuthority trusted_;
  TestCertificateAuthority stranger_;
  int servers_ = 0;
};

TEST_F(HttpsTest, CertificateFromTheTrustedAuthorityIsAccepted) {
  // An address is matched against the IP entry of the certificate and a name against the DNS
  // entry, so both kinds are tried.
  for (const std::string host : {"127.0.0.1", "localhost"}) {
    SCOPED_TRACE(host);
    const auto request = FetchFrom(trusted_, "DNS:localhost,IP:127.0.0.1", host, TrustedBundle());
    ASSERT_TRUE(request->IsDone());
    EXPECT_TRUE(request->Succeeded()) << request->Error();
    EXPECT_EQ(request->Status(), 200);
    EXPECT_EQ(request->Body(), kBody);
  }
}

TEST_F(HttpsTest, UnverifiableServersAreRefused) {
  struct Case {
    const char* what;
    const TestCertificateAuthority* ca;
    std::string altNames;
    std::string bundle;
  };
  // Each row spoils one condition and keeps the others valid, so a refusal can be traced to that
  // condition.
  const Case cases[] = {
      {"signed by an untrusted authority", &stranger_, "DNS:localhost,IP:127.0.0.1", TrustedBundle()},
      {"test authority unknown to the system store", &trusted_, "DNS:localhost,IP:127.0.0.1", ""},
      {"certificate for another host", &trusted_, "DNS:feeds.example.com", TrustedBundle()},
      {"CA bundle file missing", &trusted_, "DNS:localhost,IP:127.0.0.1", folder_ / "none.pem"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto request = FetchFrom(*c.ca, c.altNames, "127.0.0.1", c.bundle);
    ASSERT_TRUE(request->IsDone());
    EXPECT_FALSE(request->Succeeded());
    // Status 0 and an empty body show that no HTTP response was taken from the refused connection.
    EXPECT_EQ(request->Status(), 0);
    EXPECT_EQ(request->Body(), "");
    EXPECT_FALSE(request->Error().empty());
  }
}

}  // namespace
}  // namespace bm::net::test
