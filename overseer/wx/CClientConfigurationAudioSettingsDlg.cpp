#include "overseer/wx/CClientConfigurationAudioSettingsDlg.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "overseer/ClientAudioSliders.h"

namespace orun {
namespace {

using L = CClientAudioSettingsLogic;
constexpr int kListWidth = 330;
using namespace audio_slider;

// Each group's controls, top to bottom: sliders, check boxes and lists.
// keepsRows: rows the codec shows and hides keep their place, so a new
// codec does not move the controls below them.
struct GroupRows {
  const char* text;
  std::initializer_list<int> ids;
  bool keepsRows;
};

const GroupRows kGroups[] = {
    {"Audio Quality", {L::kCodec, L::kSampleRate, kQuality, kComplexity, L::kVariableBitRate}, true},
    {"Audio Transmission", {kJitter, kSilence, kResequencer, kCaptureBuffer, kTimeSlice}, false},
    {"Audio Levels", {L::kAgc, kAgcLevel, kInputGain, kOutputGain, kSpeakerDim}, false},
    {"Audio Processing", {L::kEcho, kEchoTail, L::kEncryption}, false},
};

struct Other {
  int id;
  const char* text;
  int marker;
  bool list;
};

constexpr Other kOthers[] = {
    {L::kCodec, "Audio Encoder/Decoder", L::kCodecMarker, true},
    {L::kSampleRate, "Audio Encode Sample Rate", L::kSampleRateMarker, true},
    {L::kVariableBitRate, "Variable Bit Rate", L::kVariableBitRateMarker, false},
    {L::kAgc, "Automatic Gain Control", L::kAgcMarker, false},
    {L::kEcho, "Echo Cancellation", L::kEchoMarker, false},
    {L::kEncryption, "Audio Encryption", L::kEncryptionMarker, true},
};

const Other* FindOther(int id) {
  for (const Other& other : kOthers)
    if (other.id == id) return &other;
  return nullptr;
}

}  // namespace

CClientConfigurationAudioSettingsDlg::CClientConfigurationAudioSettingsDlg(wxWindow* parent, CConsoleStore& store,
                                                                           IConsoleRequestLink& link, int client,
                                                                           bool debugMode)
    : CWxClientRecordDialog(parent, "Client Configuration Audio Settings"),
      m_logic(*this, store, link, client, debugMode) {
  auto* body = new wxBoxSizer(wxVERTICAL);
  AddSelectedClient(*body);
  auto* columns = new wxBoxSizer(wxHORIZONTAL);
  wxBoxSizer* column[2] = {new wxBoxSizer(wxVERTICAL), new wxBoxSizer(wxVERTICAL)};
  columns->Add(column[0], 1, wxEXPAND);
  columns->Add(column[1], 1, wxEXPAND);
  body->Add(columns, 1, wxEXPAND);
  int side = 0;
  for (const GroupRows& rows : kGroups) {
    wxStaticBoxSizer* group = AddGroup(*column[side], rows.text);
    side = 1 - side;
    wxWindow* box = group->GetStaticBox();
    auto* grid = new wxFlexGridSizer(4, 4, 8);
    grid->AddGrowableCol(2);
    group->Add(grid, 1, wxALL | wxEXPAND, 4);
    const int keep = rows.keepsRows ? wxRESERVE_SPACE_EVEN_IF_HIDDEN : 0;
    for (const int id : rows.ids) {
      if (const AudioSliderRow* slider = FindAudioSlider(id)) {
        grid->Add(AddLabel(box, slider->labelId, slider->label), 0, wxALIGN_CENTER_VERTICAL | keep);
        // As wide as the widest value it shows, which it is made with:
        // a shorter value leaves the columns where they are.
        wxStaticText* value = AddLabel(box, slider->valueText, "888 packets");
        value->SetMinSize(value->GetBestSize());
        grid->Add(value, 0, wxALIGN_CENTER_VERTICAL | keep);
        grid->Add(Register(id, new wxSlider(box, id, 0, 0, slider->maximum, wxDefaultPosition, wxSize(140, -1))), 1,
                  wxEXPAND | keep);
        grid->Add(AddMarker(box, slider->marker), 0, wxALIGN_CENTER_VERTICAL | wxRESERVE_SPACE_EVEN_IF_HIDDEN);
        continue;
      }
      const Other* other = FindOther(id);
      if (other->list) {
        grid->Add(AddLabel(box, 0, other->text), 0, wxALIGN_CENTER_VERTICAL);
        grid->AddSpacer(0);
        // Wide enough for the longest codec name, so a new list never resizes the dialog.
        auto* list = new wxChoice(box, id);
        list->SetMinSize(wxSize(kListWidth, -1));
        grid->Add(Register(id, list), 1, wxEXPAND | keep);
      } else {
        grid->Add(Register(id, new wxCheckBox(box, id, other->text)), 0, wxALIGN_CENTER_VERTICAL | keep);
        grid->AddSpacer(0);
        grid->AddSpacer(0);
      }
      grid->Add(AddMarker(box, other->marker), 0, wxALIGN_CENTER_VERTICAL | wxRESERVE_SPACE_EVEN_IF_HIDDEN);
    }
  }
  Finish(body);
}

}  // namespace orun
