/*
 * Changes the member bits kept for each client in three kinds of listen set, and converts whole
 * sets from and to pair lists. The public calls only choose the kind; SetMember, SetList and
 * GetList do the work on the sets held by the configuration. Bits are changed first and reported
 * afterwards through ReportClient. Only the replacement of a whole list asks for a save.
 */
#include "server/config/CListenSetEditor.h"

#include <string>

#include "common/log/Trace.h"
#include "server/config/ListenPairList.h"

namespace orun {
namespace {

// Whatever is neither Forced nor Blocked falls through to the nearby item, so a new kind of set
// needs its own branch here and in NameOf.
ChangeItem SummaryItemOf(ListenSet which) {
  return which == ListenSet::Forced    ? ChangeItem::ForcedListenSets
         : which == ListenSet::Blocked ? ChangeItem::BlockedListenSets
                                       : ChangeItem::NearbyListenSets;
}

const char* NameOf(ListenSet which) {
  return which == ListenSet::Forced ? "Forced" : which == ListenSet::Blocked ? "Blocked" : "Nearby";
}

}  // namespace

// Reports twice: once for the client itself, and once for the summary of the set, which belongs to
// no single client and so carries -1.
void CListenSetEditor::ReportClient(ListenSet which, int client) {
  m_config.MarkClientChange(ClientFlag::ListenSets, ChangeItem::ListenSets, client);
  m_config.NotifyChange(SummaryItemOf(which), -1);
}

bool CListenSetEditor::SetMember(ListenSet which, int client, int member, bool on) {
  CBitSet* set = m_config.Memberships().Listen(which, client);
  // The member is tested before the cast below, which would turn -1 into 65535. The change is
  // reported even when the bit already had the wanted value.
  if (!set || !IsClientIndex(member)) {
    TracePrint("***ERROR*** %s-listen member %d of client %d ignored: outside 0..%d", NameOf(which), member, client,
               kMaxClients - 1);
    return false;
  }
  set->SetBitValue(static_cast<std::uint16_t>(member), on);
  ReportClient(which, client);
  return true;
}

bool CListenSetEditor::SetForcedListen(int client, int member, bool on) {
  return SetMember(ListenSet::Forced, client, member, on);
}
bool CListenSetEditor::SetBlockedListen(int client, int member, bool on) {
  return SetMember(ListenSet::Blocked, client, member, on);
}
bool CListenSetEditor::SetNearbyListen(int client, int member, bool on) {
  return SetMember(ListenSet::Nearby, client, member, on);
}

// The list is parsed completely before the first set is touched, which is what lets a malformed
// one be refused without any change. A client that had member 5 and is listed with 7 is cleared
// and reported, then gets bit 7 and is reported again.
bool CListenSetEditor::SetList(ListenSet which, const void* bytes, std::size_t size) {
  std::vector<ListenPair> pairs;
  std::string error;
  if (!ParseListenPairList(bytes, size, pairs, error)) {
    TracePrint("***ERROR*** %s-listen list of %zu bytes refused: %s", NameOf(which), size, error.c_str());
    return false;
  }
  CMembershipSets& sets = m_config.Memberships();
  const int highest = m_config.GetHighestLocalNumber(kKindClient);
  // IsClientIndex bounds the loop as well, because the set pointer is used below without a null
  // test.
  for (int client = 0; client <= highest && IsClientIndex(client); ++client) {
    CBitSet* set = sets.Listen(which, client);
    // Clients that had nothing are passed over, so they are not reported for a change that did not
    // happen.
    if (set->IsEmpty()) continue;
    set->SetAll(false);
    // The client's mix must lose what it no longer has to hear.
    ReportClient(which, client);
  }
  for (const ListenPair& pair : pairs) {
    sets.Listen(which, pair.client)->SetBit(pair.member);
    ReportClient(which, pair.client);
  }
  // The summary travels as a whole list, also when it became empty.
  m_config.NotifyChange(SummaryItemOf(which), -1);
  m_config.ScheduleSave(kSaveDelayEditMs);
  return true;
}

bool CListenSetEditor::SetForcedListenList(const void* bytes, std::size_t size) {
  return SetList(ListenSet::Forced, bytes, size);
}
bool CListenSetEditor::SetBlockedListenList(const void* bytes, std::size_t size) {
  return SetList(ListenSet::Blocked, bytes, size);
}

std::vector<std::uint8_t> CListenSetEditor::GetList(ListenSet which) const {
  std::vector<ListenPair> pairs;
  const CMembershipSets& sets = m_config.Memberships();
  // Both loops test the limit, so the list can end in the middle of a client. With the limit of
  // 200, 150 members of client 0 and 100 of client 1 give all 150 and the first 50 of client 1.
  for (int client = 0; client < kMaxClients && pairs.size() < static_cast<std::size_t>(kMaxListenPairs); ++client) {
    const CBitSet* set = sets.Listen(which, client);
    if (set->GetState() == CBitSet::kAllClear) continue;  // most clients have no such set
    for (int member = 0; member < kMaxClients && pairs.size() < static_cast<std::size_t>(kMaxListenPairs); ++member) {
      if (set->TestBit(static_cast<std::uint16_t>(member))) {
        pairs.push_back({static_cast<std::uint16_t>(client), static_cast<std::uint16_t>(member)});
      }
    }
  }
  return EncodeListenPairList(pairs);
}

std::vector<std::uint8_t> CListenSetEditor::GetForcedListenList() const { return GetList(ListenSet::Forced); }
std::vector<std::uint8_t> CListenSetEditor::GetBlockedListenList() const { return GetList(ListenSet::Blocked); }

}  // namespace orun
