#pragma once
// The client options dialog without its toolkit: the layout's controls
// loaded from the client's options record once the panel and SIP defaults
// and the client's record have reached the store, "(DEFAULT)" markers
// against the default that applies (the SIP default for the SIP layout, the
// panel default for the panel layout), the enable rules, the server's sound
// list and local .WAV picks (SIP layout), and on OK the checked controls
// written into the store's record, the picked files uploaded (the ring tone
// first) and the record sent. Cancel writes and sends nothing.
//
// Threads: the user-interface thread only.
#include <array>
#include <string>
#include <vector>

#include "overseer/CClientRecordDialogLogic.h"
#include "overseer/ClientOptionsLayout.h"

namespace orun {

class CClientOptionsLogic final : public CClientRecordDialogLogic {
 public:
  static constexpr int kRingToneCombo = 1233, kRingToneButton = 1234, kAnswerCombo = 1235, kAnswerButton = 1236;
  static constexpr int kOk = 1, kCancel = 2;

  // The layout follows the client's type.
  CClientOptionsLogic(IClientRecordView& view, CConsoleStore& store, IConsoleRequestLink& link, int client);

  OptionsDialogLayout Layout() const { return m_layout; }
  // A check box clicked, a list's new selection, a number edit that lost the focus.
  void OnControlChanged(int id);
  // "..." buttons, OK and Cancel.
  void OnButton(int id);

 private:
  struct SoundPick {
    std::string name;
    std::string path;
    bool pending = false;
  };

  void Prepare() override;
  void Load() override;
  void ApplyTypeRules();
  void ApplyGeoRule();
  void ApplyKeepAliveRule();
  void SetMarker(const OptionRow& row);
  // The record the markers compare with; nullptr for the RTSP layout.
  const std::uint8_t* DefaultRecord();
  std::uint8_t* ClientRecord(std::size_t& size);
  void OnSoundList(const std::vector<std::string>& names);
  void FillSoundCombo(int slot);
  void PickSound(int slot);
  bool CheckControls();
  void Save(std::uint8_t* record);
  void Upload(const SoundPick& pick);
  void Ok();

  const int m_clientType;
  const OptionsDialogLayout m_layout;
  std::vector<std::string> m_soundList;
  bool m_soundListArrived = false;
  std::array<std::vector<std::string>, 2> m_comboItems;
  std::array<SoundPick, 2> m_picks;
};

}  // namespace orun
