/*
 * Fills a configuration in one pass, taking label ids from a single running counter: clients
 * first, then party lines, fixed groups and RTS labels. Since client ids are consecutive, a
 * selector, gain or listen bit is computed from the client number alone, and selectors can name
 * party lines that are created only later. Changing the order in which ids are handed out would
 * make those computed targets point at other labels.
 */
#pragma once
// A configuration filled for size and speed measurements: clients with
// login names, their own audio settings and selector lists, listen sets and
// gains, every party line and fixed group, and RTS labels up to the total.
#include <cstdio>

#include "server/config/tests/ConfigurationFileTestSupport.h"

namespace orun::test {

// The labels value is the total including clients, party lines and groups, so RTS labels only fill
// what remains; selectorsPerClient is cut off at kMaxSelectors.
struct LargeConfigurationShape {
  int clients = kMaxClients;
  int labels = kMaxLabels;
  int selectorsPerClient = 16;
};

inline void BuildLargeConfiguration(CConfigurationData& config, const LargeConfigurationShape& shape) {
  int nextId = kFirstLabelId;
  const int firstPartyLine = kFirstLabelId + shape.clients;
  for (int client = 0; client < shape.clients; ++client) {
    char name[24];
    std::snprintf(name, sizeof name, "user%04d", client);
    const std::uint8_t type = client % 10 == 9 ? 102 : client % 10 == 8 ? 50 : 10;
    AddLocalClient(config, client, nextId++, type, name);
    config.SetDescription(kFirstLabelId + client, "A desk in the large test configuration");
    config.SetSelectorNames(kFirstLabelId + client, kSelectorNameMain, name);
    SetWideField(config.Credentials().Get(client)->loginPassword, "secret");
    config.AudioSettings().Get(client)->codec = 10;
    tagSelectorAssignments& block = *config.SelectorAssignments().Get(client);
    block.selectorCount = 0;
    for (int s = 0; s < shape.selectorsPerClient && s < kMaxSelectors; ++s) {
      const bool toPartyLine = s % 4 == 0;
      // Every fourth selector shows a party line, the others a client further on, wrapping at the
      // end. For client 0, s = 1 gives client 2 and s = 4 gives the fifth party line.
      const int target = toPartyLine ? firstPartyLine + s % kMaxPartyLines : kFirstLabelId + (client + s + 1) % shape.clients;
      AddSelector(config, client, static_cast<std::int16_t>(target), static_cast<std::uint8_t>(1 + s % 3),
                  static_cast<std::uint8_t>(s % 2), static_cast<std::uint16_t>(s % 5 == 0 ? 0x31 : 0));
    }
    config.Memberships().Listen(ListenSet::Forced, client)->SetBit(static_cast<std::uint16_t>((client + 1) % shape.clients));
    tagSelectorVolumeGains& gains = *config.GetSelectorVolumeGainsRecord(client);
    gains.count = 2;
    gains.entries[0] = {static_cast<std::int16_t>(firstPartyLine), 3};
    // Gains belong to labels of the client's own list (selector 1 shows client + 2).
    gains.entries[1] = {static_cast<std::int16_t>(kFirstLabelId + (client + 2) % shape.clients), -1};
  }
  for (int line = 0; line < kMaxPartyLines && nextId <= kLastLabelId; ++line) {
    config.CreateLabelWithId(kSystemLocal, 0, kKindPartyLine, line, nextId);
    config.SetSelectorNames(nextId++, kSelectorNameMain, "Party line");
  }
  for (int group = 0; group < kMaxFixedGroups && nextId <= kLastLabelId; ++group) {
    config.CreateLabelWithId(kSystemLocal, 0, kKindFixedGroup, group, nextId++);
    for (int m = 0; m < 10 && shape.clients > 0; ++m) {
      config.Memberships().FixedGroup(group)->SetBit(static_cast<std::uint16_t>((group * 10 + m) % shape.clients));
    }
  }
  for (int n = 0; nextId < kFirstLabelId + shape.labels && nextId <= kLastLabelId; ++n) {
    // The running number n is split like digits: number fastest, then kind, then system, so no two
    // labels share the same three values.
    const int system = n / (kRtsKinds * kRtsNumbers);
    const int kind = n / kRtsNumbers % kRtsKinds;
    config.CreateLabelWithId(kSystemRts, system, kind, n % kRtsNumbers, nextId);
    config.SetExternalNameLong(nextId++, "RTS");
  }
}

}  // namespace orun::test
