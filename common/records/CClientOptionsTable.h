#pragma once
// Client options: one 550-byte slot per client and two defaults, the panel
// layout (index -1) and the SIP layout (index -2). A client's slot is read in
// the layout of its client type (SIP 100-149, RTSP 150, panel otherwise), so
// the accessors whose field sits in different places take the type.
//
// Plain fields are written through the layout views: Panel(index) (-1 the
// panel default) and Sip(index) (-1 and -2 the SIP default). Setters store
// only: they neither mark nor save. Any other index finds nothing.
//
// Threads: no lock of its own; its owner's contract applies (in the server,
// the configuration store's lock at the top of CConfigurationData.h).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/records/ClientOptionsRecord.h"
#include "common/records/ConfigurationLimits.h"
#include "common/base/ZeroedArray.h"

namespace orun {

enum class OptionsLayout { Panel, Sip, Rtsp };
OptionsLayout LayoutOfClientType(int clientType);

class CClientOptionsTable {
 public:
  CClientOptionsTable();
  CClientOptionsTable(const CClientOptionsTable&) = delete;
  CClientOptionsTable& operator=(const CClientOptionsTable&) = delete;

  // Every client slot zero, both defaults as a new configuration has them.
  void Reset();
  // Client slot, -1 panel default, -2 SIP default; nullptr otherwise.
  tagClientOptions* Get(int index);
  const tagClientOptions* Get(int index) const;
  // Layout views for plain fields (see above).
  tagPanelClientOptions* Panel(int index);
  tagSipClientOptions* Sip(int index);
  const tagPanelClientOptions* Panel(int index) const;
  const tagSipClientOptions* Sip(int index) const;
  const tagClientOptions& PanelDefault() const { return m_panelDefault; }
  const tagClientOptions& SipDefault() const { return m_sipDefault; }

  // What travels: 250 bytes (panel and RTSP), 550 (SIP and the SIP default); 0 when not found.
  static std::size_t UsedSize(int index, int clientType);
  // The slot becomes a copy of its layout's default (all zero for RTSP).
  bool InitClientOptions(int client, int clientType);
  // Copies the whole slot of source (client, -1 or -2) over a client's.
  bool CopyClientOptions(int target, int source);

  // Button n (0..6) of a client; button 0 is also bit 3 of the flags at offset 2.
  bool SetButtonEnable(int client, int button, bool on);
  bool GetButtonEnable(int index, int button, bool& on) const;

  // VOICE_ACTIVITY_DETECTION_TIME_IN_MS: SIP at 43; other layouts at 22 with
  // the byte at 1 = min(ms, 255); -1 writes all three default places.
  bool SetVoiceActivityDetectionTime(int index, int clientType, std::uint16_t ms);
  bool GetVoiceActivityDetectionTime(int index, int clientType, std::uint16_t& ms, bool& equalsDefault) const;
  // VOICE_ACTIVITY_DETECTION_OFF_DELAY_TIME_IN_MS: SIP at 45, other at 24; -1 both defaults.
  bool SetVoiceActivityDetectionOffDelay(int index, int clientType, std::uint16_t ms);
  // SIP clients and the SIP default only; another client reads 0 and is not changed.
  bool SetAutoAnswerDelayTime(int index, int clientType, std::uint16_t ms);
  std::uint16_t GetAutoAnswerDelayTime(int index, int clientType) const;
  // Bit 0 at 200; for a panel client (and the panel default) also bit 6 at 2.
  bool SetGeoMappingDisable(int index, int clientType, bool on);
  bool SetGeoMappingLatitude(int index, double degrees);
  bool SetGeoMappingLongitude(int index, double degrees);
  bool GetGeoMappingLatitude(int index, double& degrees, bool& equalsDefault) const;
  bool GetGeoMappingLongitude(int index, double& degrees, bool& equalsDefault) const;
  // Offset 0 for an RTSP source, offset 21 for any other client.
  bool SetRtspStreamingMethod(int client, int clientType, std::uint8_t method);
  bool GetRtspStreamingMethod(int client, int clientType, std::uint8_t& method) const;
  // RTSP layout offset 3, 60 characters.
  bool SetRtspUri(int client, std::string_view uri);

  // A panel-layout field and whether it equals the panel default's (false for -1).
  template <typename T>
  bool GetPanelEqualsDefault(int index, T tagPanelClientOptions::*field, T& value, bool& equalsDefault) const {
    const tagPanelClientOptions* p = Panel(index);
    if (!p) return false;
    value = LoadField(*p, field);
    equalsDefault = index != kDefaultRecord && value == LoadField(m_panelDefault.panel, field);
    return true;
  }

 private:
  ZeroedArray<tagClientOptions> m_slots;  // kMaxClients
  tagClientOptions m_panelDefault;
  tagClientOptions m_sipDefault;
};

}  // namespace orun
