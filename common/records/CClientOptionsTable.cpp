/*
 * Keeps one option record per client slot and two default records, one for panels and one for SIP,
 * and reads and writes single fields in them. Get turns an index into a record, where two special
 * indexes name the defaults; Panel and Sip build on it to give a typed view. The table does not
 * remember which layout a slot holds, so callers pass the client type and LayoutOfClientType picks
 * the fields. InitClientOptions copies a default into a slot, after which the two are independent.
 */
#include "common/records/CClientOptionsTable.h"

#include <algorithm>
#include <cstring>

#include "common/records/ClientTypes.h"
#include "common/records/RecordDefaults.h"

namespace orun {

// Any type that is neither SIP nor RTSP, even an unknown one, gets the panel layout.
OptionsLayout LayoutOfClientType(int clientType) {
  if (IsSipType(clientType)) return OptionsLayout::Sip;
  if (IsRtspType(clientType)) return OptionsLayout::Rtsp;
  return OptionsLayout::Panel;
}

// Client slots start as zeros, not as defaults; they take default values only through
// InitClientOptions or a copy.
CClientOptionsTable::CClientOptionsTable() : m_slots(MakeZeroedArray<tagClientOptions>(kMaxClients)) {
  SetDefaultPanelClientOptions(m_panelDefault);
  SetDefaultSipClientOptions(m_sipDefault);
}

// Clears the existing array in place, so pointers obtained earlier from Get stay valid but now see
// zeros.
void CClientOptionsTable::Reset() {
  std::memset(m_slots.get(), 0, sizeof(tagClientOptions) * kMaxClients);
  SetDefaultPanelClientOptions(m_panelDefault);
  SetDefaultSipClientOptions(m_sipDefault);
}

// Returns a pointer into the table's own storage, or null for an index that is neither a default
// nor a client slot. Writing through it changes the record directly.
tagClientOptions* CClientOptionsTable::Get(int index) {
  if (index == kDefaultRecord) return &m_panelDefault;
  if (index == kSipDefaultOptions) return &m_sipDefault;
  return IsClientIndex(index) ? &m_slots[index] : nullptr;
}

const tagClientOptions* CClientOptionsTable::Get(int index) const {
  // The cast is sound because the non-const Get only works out an address and changes nothing; the
  // result becomes const again on return.
  return const_cast<CClientOptionsTable*>(this)->Get(index);
}

tagPanelClientOptions* CClientOptionsTable::Panel(int index) {
  // That record holds the SIP layout, so a panel view of it would misread its bytes. Client slots
  // get no such check, since their type is not known here.
  if (index == kSipDefaultOptions) return nullptr;
  tagClientOptions* slot = Get(index);
  return slot ? &slot->panel : nullptr;
}

const tagPanelClientOptions* CClientOptionsTable::Panel(int index) const {
  return const_cast<CClientOptionsTable*>(this)->Panel(index);
}

tagSipClientOptions* CClientOptionsTable::Sip(int index) {
  // For SIP fields the general default index means the SIP default, so the panel default is never
  // seen through the SIP layout.
  tagClientOptions* slot = Get(index == kDefaultRecord ? kSipDefaultOptions : index);
  return slot ? &slot->sip : nullptr;
}

const tagSipClientOptions* CClientOptionsTable::Sip(int index) const {
  return const_cast<CClientOptionsTable*>(this)->Sip(index);
}

// The defaults have a fixed layout, so clientType matters only for client slots. RTSP slots count
// with the panel size, and an invalid index gives 0.
std::size_t CClientOptionsTable::UsedSize(int index, int clientType) {
  if (index == kDefaultRecord) return kPanelClientOptionsBytes;
  if (index == kSipDefaultOptions) return kSipClientOptionsBytes;
  if (!IsClientIndex(index)) return 0;
  return LayoutOfClientType(clientType) == OptionsLayout::Sip ? kSipClientOptionsBytes : kPanelClientOptionsBytes;
}

bool CClientOptionsTable::InitClientOptions(int client, int clientType) {
  if (!IsClientIndex(client)) return false;
  switch (LayoutOfClientType(clientType)) {
    case OptionsLayout::Sip: m_slots[client] = m_sipDefault; break;
    // RTSP has no default record, so its slots start as zeros.
    case OptionsLayout::Rtsp: std::memset(&m_slots[client], 0, sizeof(tagClientOptions)); break;
    case OptionsLayout::Panel: m_slots[client] = m_panelDefault; break;
  }
  return true;
}

// The source may be a default record, but the target must be a client slot. The whole record is
// copied without comparing client types.
bool CClientOptionsTable::CopyClientOptions(int target, int source) {
  const tagClientOptions* from = Get(source);
  if (!IsClientIndex(target) || !from) return false;
  if (from != &m_slots[target]) m_slots[target] = *from;
  return true;
}

bool CClientOptionsTable::SetButtonEnable(int client, int button, bool on) {
  if (!IsClientIndex(client) || button < 0 || button >= kPanelButtonCount) return false;
  tagPanelClientOptions& p = m_slots[client].panel;
  // Button 3 gives the mask 0x0008; the range check above has to come first, as a negative shift
  // is undefined.
  const std::uint16_t bit = static_cast<std::uint16_t>(1u << button);
  p.buttons = static_cast<std::uint16_t>(on ? (p.buttons | bit) : (p.buttons & ~bit));
  // This button is stored twice and GetButtonEnable reports it on if either bit is set, so
  // switching it off must clear both.
  if (button == kPartyLineAssignmentButton) SetFlag(p.flags2, kPartyLineAssignmentButtonCopy, on);
  return true;
}

bool CClientOptionsTable::GetButtonEnable(int index, int button, bool& on) const {
  const tagPanelClientOptions* p = Panel(index);
  if (!p || button < 0 || button >= kPanelButtonCount) return false;
  on = (p->buttons >> button) & 1u;
  if (button == kPartyLineAssignmentButton) on = on || TestFlag(p->flags2, kPartyLineAssignmentButtonCopy);
  return true;
}

bool CClientOptionsTable::SetVoiceActivityDetectionTime(int index, int clientType, std::uint16_t ms) {
  // The byte-sized copy stops at 255: 300 ms is stored as 255, where a plain cast would wrap to
  // 44.
  const auto shortCopy = static_cast<std::uint8_t>(std::min<std::uint16_t>(ms, 255));
  // The general default stands for both layouts, so both default records change together. Clients
  // already initialised keep their own value.
  if (index == kDefaultRecord) {
    m_sipDefault.sip.voiceActivityDetectionTimeMs = ms;
    m_panelDefault.panel.voiceActivityDetectionTimeMs = ms;
    m_panelDefault.panel.voiceActivityTimeShort = shortCopy;
    return true;
  }
  if (!IsClientIndex(index)) return false;
  tagClientOptions& slot = m_slots[index];
  if (LayoutOfClientType(clientType) == OptionsLayout::Sip) {
    slot.sip.voiceActivityDetectionTimeMs = ms;
  } else {
    slot.panel.voiceActivityDetectionTimeMs = ms;
    slot.panel.voiceActivityTimeShort = shortCopy;
  }
  return true;
}

bool CClientOptionsTable::GetVoiceActivityDetectionTime(int index, int clientType, std::uint16_t& ms,
                                                        bool& equalsDefault) const {
  // Both defaults are set together, and the panel one is read back. It is not compared with
  // itself, so equalsDefault is false.
  if (index == kDefaultRecord) {
    ms = m_panelDefault.panel.voiceActivityDetectionTimeMs;
    equalsDefault = false;
    return true;
  }
  if (!IsClientIndex(index)) return false;
  if (LayoutOfClientType(clientType) == OptionsLayout::Sip) {
    ms = m_slots[index].sip.voiceActivityDetectionTimeMs;
    // Compares with the default as it is now, so a later change of the default can alter the
    // answer for an untouched client.
    equalsDefault = ms == m_sipDefault.sip.voiceActivityDetectionTimeMs;
  } else {
    ms = m_slots[index].panel.voiceActivityDetectionTimeMs;
    equalsDefault = ms == m_panelDefault.panel.voiceActivityDetectionTimeMs;
  }
  return true;
}

bool CClientOptionsTable::SetVoiceActivityDetectionOffDelay(int index, int clientType, std::uint16_t ms) {
  if (index == kDefaultRecord) {
    m_sipDefault.sip.voiceActivityDetectionOffDelayMs = ms;
    m_panelDefault.panel.voiceActivityDetectionOffDelayMs = ms;
    return true;
  }
  if (!IsClientIndex(index)) return false;
  if (LayoutOfClientType(clientType) == OptionsLayout::Sip) {
    m_slots[index].sip.voiceActivityDetectionOffDelayMs = ms;
  } else {
    m_slots[index].panel.voiceActivityDetectionOffDelayMs = ms;
  }
  return true;
}

bool CClientOptionsTable::SetAutoAnswerDelayTime(int index, int clientType, std::uint16_t ms) {
  const bool isSipRecord = index == kDefaultRecord || index == kSipDefaultOptions ||
                           (IsClientIndex(index) && LayoutOfClientType(clientType) == OptionsLayout::Sip);
  if (!isSipRecord) return false;
  // Sip cannot return null here, because the test above lets through only the two default indexes
  // and valid client slots.
  Sip(index)->autoAnswerDelayMs = ms;
  return true;
}

// Returns 0 for a record that is not SIP, which a caller cannot tell from a stored delay of 0.
std::uint16_t CClientOptionsTable::GetAutoAnswerDelayTime(int index, int clientType) const {
  const bool isSipRecord = index == kDefaultRecord || index == kSipDefaultOptions ||
                           (IsClientIndex(index) && LayoutOfClientType(clientType) == OptionsLayout::Sip);
  return isSipRecord ? Sip(index)->autoAnswerDelayMs : 0;
}

bool CClientOptionsTable::SetGeoMappingDisable(int index, int clientType, bool on) {
  tagPanelClientOptions* p = Panel(index);
  if (!p) return false;
  SetFlag(p->geoFlags, kGeoMappingDisable, on);
  // The second copy of the flag is written only for the general default and panel types; for other
  // types geoFlags alone changes.
  if (index == kDefaultRecord || IsPanelType(clientType)) SetFlag(p->flags2, kGeoMappingDisableCopy, on);
  return true;
}

bool CClientOptionsTable::SetGeoMappingLatitude(int index, double degrees) {
  tagPanelClientOptions* p = Panel(index);
  if (p) StoreF64(p->geoMappingLatitude, degrees);
  return p != nullptr;
}

bool CClientOptionsTable::SetGeoMappingLongitude(int index, double degrees) {
  tagPanelClientOptions* p = Panel(index);
  if (p) StoreF64(p->geoMappingLongitude, degrees);
  return p != nullptr;
}

bool CClientOptionsTable::GetGeoMappingLatitude(int index, double& degrees, bool& equalsDefault) const {
  const tagPanelClientOptions* p = Panel(index);
  if (!p) return false;
  degrees = LoadF64(p->geoMappingLatitude);
  // Compares the stored bytes, not the numbers, so 0.0 and -0.0 count as different. The default
  // record itself always reports false.
  equalsDefault = index != kDefaultRecord &&
                  std::memcmp(p->geoMappingLatitude, m_panelDefault.panel.geoMappingLatitude, 8) == 0;
  return true;
}

bool CClientOptionsTable::GetGeoMappingLongitude(int index, double& degrees, bool& equalsDefault) const {
  const tagPanelClientOptions* p = Panel(index);
  if (!p) return false;
  degrees = LoadF64(p->geoMappingLongitude);
  equalsDefault = index != kDefaultRecord &&
                  std::memcmp(p->geoMappingLongitude, m_panelDefault.panel.geoMappingLongitude, 8) == 0;
  return true;
}

// RTSP clients have their own field; all other types use the one in the panel layout. Reading must
// pass the same kind of type as writing, or the getter looks in the other field.
bool CClientOptionsTable::SetRtspStreamingMethod(int client, int clientType, std::uint8_t method) {
  if (!IsClientIndex(client)) return false;
  if (IsRtspType(clientType)) {
    m_slots[client].rtsp.streamingMethod = method;
  } else {
    m_slots[client].panel.rtspStreamingMethod = method;
  }
  return true;
}

bool CClientOptionsTable::GetRtspStreamingMethod(int client, int clientType, std::uint8_t& method) const {
  if (!IsClientIndex(client)) return false;
  method = IsRtspType(clientType) ? m_slots[client].rtsp.streamingMethod : m_slots[client].panel.rtspStreamingMethod;
  return true;
}

// Takes no client type and always writes the RTSP layout, so the caller must know that the slot
// belongs to an RTSP client.
bool CClientOptionsTable::SetRtspUri(int client, std::string_view uri) {
  if (!IsClientIndex(client)) return false;
  SetNarrowField(m_slots[client].rtsp.rtspUri, uri);
  return true;
}

}  // namespace orun
