// The REST client over TLS: a certificate from a trusted local authority is accepted; a
// self-signed one, one for another host and an expired one are refused.
#include <gtest/gtest.h>

#include "network/api/rest_fixture.hpp"
#include "core/json/my_serializer.hpp"

namespace test_support {
namespace {

using namespace Varnelo::Network;

struct RestTlsTest : RestFixture {
  void TearDown() override {
    ApiClient::Configure({});
    RestFixture::TearDown();
  }
};

TEST_F(RestTlsTest, OnlyAVerifiedServerIsSpokenTo) {
  if (!test_support::ServerProcess::available()) GTEST_SKIP() << "no server in this build";
  const auto& certs = test_support::Certs::get();
  ApiClient::Configure({certs.ca, certs.ca_folder});
  struct Case {
    const char* name;
    std::string cert;
    bool accepted;
  };
  for (const auto& c : std::vector<Case>{{"local authority", certs.good, true},
                                         {"self-signed", certs.self_signed, false},
                                         {"another host", certs.wrong_host, false},
                                         {"expired", certs.expired, false}}) {
    SCOPED_TRACE(c.name);
    test_support::ServerProcess server({"--tls-cert", c.cert, "--tls-key", certs.key});
    ASSERT_TRUE(server.tls());
    // The record names plain http bases; the server speaks only https on that port.
    auto id = MySerializer::Deserialize<Varnelo::Utils::UserIdentifier>(server.session("tls-user"));
    ASSERT_TRUE(id);
    for (auto* base : {&id->gameReader, &id->gameWriter, &id->affiliateReader, &id->affiliateWriter})
      if (*base && base->value().rfind("http://", 0) == 0) *base = "https://" + base->value().substr(7);
    SignIn(*id);
    FreshHandler();
    std::string got;
    api->GetAlltypebalance([&](bool ok, auto b) { got = Args(ok, b); });
    ASSERT_TRUE(Pump([&] { return !got.empty(); }));
    EXPECT_EQ(got, c.accepted ? "1,+" : "0,-");
    EXPECT_EQ(ToastText(), c.accepted ? "" : "Something went wrong. (KRT-007)");
    h.advance(3.5);
  }
}

}  // namespace
}  // namespace test_support
