#pragma once
// Whole-record editing of a client's options, audio settings and selector
// assignments, with their defaults and templates. A template client is one
// whose own template link names its own label: what it receives is copied
// to every local client whose link names it. Changing a default with
// `apply` carries the change to the clients that still had the old default.
//
// Every operation stores the data, sets the clients' change flags, marks
// the observers (item 9/8 options, 11/10 audio, 14 audio restart, 15 listen
// sets, 13/12 selectors; index -1 the default's mark) and asks for a save in
// 10 s. A block larger than its record, or an index that finds no record,
// changes nothing and returns false.
//
// Threads: as the configuration object: runs on the thread that delivered
// the request, without a lock.
#include <cstddef>
#include <string>

#include "server/config/CConfigurationData.h"

namespace orun {

class CClientRecordEditor {
 public:
  explicit CClientRecordEditor(CConfigurationData& config) : m_config(config) {}

  // index: client, -1 panel default, -2 SIP default (stored only). With
  // apply and -1, each local panel-layout client whose field still equals
  // the old default takes the new one.
  bool SetClientOptions(int index, const void* block, std::size_t size, bool apply);
  // index: client or -1 (default). Codec-affecting fields also set the
  // client's audio-restart flag, level gains its listen-set flag. A record
  // whose codec cannot be created at its rate is refused whole (traced,
  // false, and why in `refusal` when given). A default applied to the
  // clients changes a client's codec or rate only where the pair it ends
  // with can be created.
  bool SetAudioSettings(int index, const void* block, std::size_t size, bool apply, std::string* refusal = nullptr);
  // index: client or -1 (default). The block must hold its whole header and
  // the entries its count (0..1100) announces.
  bool SetSelectorAssignments(int index, const void* block, std::size_t size, bool apply);

  // The client's slot from its layout's default (all zero for RTSP); marks nothing.
  bool InitClientOptions(int client, int clientType);
  // With fromDefaults the used part of the default block; else an empty
  // block of 10 per row, activation event 0 with no label (the count change
  // is marked).
  bool InitSelectorAssignments(int client, bool fromDefaults);
  // Copies the records its template links name (selectors, audio, options)
  // to the client; marks nothing. Used at login.
  bool ApplyClientTemplates(int client);

 private:
  enum class AudioMode { All, OnlyWhereDefault };
  void ApplyChangedPanelDefaults(int client, const tagClientOptions& newDefaults);
  void SetAudioFields(int client, const tagAudioSettings& incoming, AudioMode mode);
  void ApplyDefaultSelectors(int client, const tagSelectorAssignments& incoming);

  CConfigurationData& m_config;
};

}  // namespace orun
