/*
 * Checks how a failover partner is kept in a registry as "address:port" text and filled into
 * settings that name none. The second argument decides whether an empty configuration takes it:
 * with 0 it does, with 0x55 it stays empty and the kept text remains.
 */
#include "server/failover/FailoverPartnerRecall.h"

#include <gtest/gtest.h>

namespace orun {
namespace {

constexpr std::uint32_t kLoopback2 = 0x7F000002;  // 127.0.0.2, host order

TEST(FailoverPartnerRecall, KeepsThePartnerItsConfigurationNamesAndRecallsItOnlyForAnEmptyOne) {
  CMemoryRegistry registry;
  FailoverSettings named;
  named.secondaryAddress = kLoopback2;
  named.failoverPort = 4321;
  KeepOrRecallFailoverPartner(true, 0x55, registry, named);
  EXPECT_EQ(registry.FailoverText(kFailoverPartnerValue), "127.0.0.2:4321");

  FailoverSettings reset;  // an empty configuration never edited names none
  KeepOrRecallFailoverPartner(true, 0, registry, reset);
  EXPECT_EQ(reset.secondaryAddress, kLoopback2);
  EXPECT_EQ(reset.failoverPort, 4321);
  FailoverSettings secondary;
  // The first argument picks the field for the recalled address: true fills secondaryAddress,
  // false primaryAddress.
  KeepOrRecallFailoverPartner(false, 0, registry, secondary);
  EXPECT_EQ(secondary.primaryAddress, kLoopback2);

  FailoverSettings edited;  // edited to name none: left so
  KeepOrRecallFailoverPartner(true, 0x55, registry, edited);
  EXPECT_EQ(edited.secondaryAddress, 0u);
  EXPECT_EQ(registry.FailoverText(kFailoverPartnerValue), "127.0.0.2:4321");
}

TEST(FailoverPartnerRecall, AKeptValueThatIsNoAddressAndPortIsNotUsed) {
  for (const char* kept : {"", "127.0.0.2", "127.0.0.2:", "127.0.0.2:0", "127.0.0.2:65536", "127.0.0.2:12x",
                           "host:1001", ":1001", "0.0.0.0:1001", "127.0.0.2:-1"}) {
    CMemoryRegistry registry;
    registry.SetFailoverText(kFailoverPartnerValue, kept);
    FailoverSettings settings;
    KeepOrRecallFailoverPartner(true, 0, registry, settings);
    EXPECT_EQ(settings.secondaryAddress, 0u) << kept;
    EXPECT_EQ(settings.failoverPort, 0) << kept;
  }
}

}  // namespace
}  // namespace orun
