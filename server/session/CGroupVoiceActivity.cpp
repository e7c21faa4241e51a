/*
 * Derives one voice bit per local party line and fixed group from the clients' voice-activity set.
 * Both kinds run through the same label walk and differ only in where a number's client set comes
 * from: a talker row or a membership set. The state remembered per number ends an unchanged
 * label's turn early, before the shared label sets are touched.
 */
#include "server/session/CGroupVoiceActivity.h"

#include "server/config/CConfigurationData.h"
#include "server/session/CSessionTables.h"

namespace orun {
namespace {

bool AnyVoiceActive(const CBitSet& clients, const CBitSet& voiceActive) {
  return BitSetAnd(clients, voiceActive).GetState() != CBitSet::kAllClear;
}

// Walks the local labels of one kind, tracking each number's last state.
template <std::size_t N, typename ClientsOf>
void UpdateKind(CConfigurationData& configuration, CSessionTables& tables, int kind, std::array<std::uint8_t, N>& last,
                ClientsOf clientsOf) {
  std::int16_t label = -1;
  while (configuration.GetNextLabel(label, kSystemLocal, 0, kind, false) != -1) {
    LabelIdentity identity;
    if (!configuration.GetLabelIdentity(label, identity)) continue;
    const int number = identity.number;
    // The number indexes the array of last states, so a label whose number does not fit is
    // skipped.
    if (number < 0 || static_cast<std::size_t>(number) >= N) continue;
    const CBitSet* clients = clientsOf(number);
    // A null client set counts as silence, so a label that was active goes inactive once its set
    // is gone.
    const bool state = clients && AnyVoiceActive(*clients, tables.ClientVoiceActivity());
    if (state == (last[static_cast<std::size_t>(number)] != 0)) continue;
    last[static_cast<std::size_t>(number)] = state ? 1 : 0;
    const auto labelIndex = static_cast<std::uint16_t>(label - kFirstLabelId);
    CBitSet& labels = tables.LabelVoiceActivity();
    // The bit can already hold the new state, for instance in the first pass after Reset, which
    // leaves the label sets alone. Nothing is marked as changed then.
    if (labels.TestBit(labelIndex) == state) continue;
    labels.SetBitValue(labelIndex, state);
    tables.LabelVoiceActivityChanged().SetBit(labelIndex);
  }
}

}  // namespace

void CGroupVoiceActivity::Update(CConfigurationData& configuration, CSessionTables& tables) {
  UpdateKind(configuration, tables, kKindPartyLine, m_partyLines,
             [&](int n) -> const CBitSet* { return tables.Talkers().Row(kPartyLineRowBase + n); });
  CMembershipSets& memberships = configuration.Memberships();
  UpdateKind(configuration, tables, kKindFixedGroup, m_fixedGroups,
             [&](int n) -> const CBitSet* { return memberships.FixedGroup(n); });
}

void CGroupVoiceActivity::Reset() {
  m_partyLines.fill(0);
  m_fixedGroups.fill(0);
}

}  // namespace orun
