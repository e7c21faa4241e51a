/*
 * Builds the audio settings dialog for one client from tables instead of laying out each control
 * by hand. The constructor walks kGroups, makes one titled box per entry, and turns each id into a
 * grid row: ids known to FindAudioSlider become sliders, and the rest are looked up in kOthers and
 * become lists or check boxes. Input controls are registered under the same id the tables use, and
 * each row ends in a marker. The settings logic is a member that is handed this dialog as its
 * first argument.
 */
#include "overseer/wx/CClientConfigurationAudioSettingsDlg.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/gbsizer.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include <utility>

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
  // The list does not own its elements: they live as long as the object it was initialised in,
  // here the namespace-level kGroups. A GroupRows copied out of a local one would be left with
  // dangling ids.
  std::initializer_list<int> ids;
  bool keepsRows;
};

// Order matters twice: ids run top to bottom, and groups alternate between the columns, so the
// first and third share one, the second and fourth the other. Each id needs a slider row or an
// entry in kOthers, because the constructor dereferences FindOther's result.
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

// m_logic is constructed before the body runs, when no control exists yet, so its constructor must
// not reach for one.
CClientConfigurationAudioSettingsDlg::CClientConfigurationAudioSettingsDlg(wxWindow* parent, CConsoleStore& store,
                                                                           IConsoleRequestLink& link, int client,
                                                                           bool debugMode)
    : CWxClientRecordDialog(parent, "Client Configuration Audio Settings"),
      m_logic(*this, store, link, client, debugMode) {
  auto* body = new wxBoxSizer(wxVERTICAL);
  AddSelectedClient(*body);
  const std::array<wxBoxSizer*, 2> column = AddColumns(*body);
  int side = 0;
  for (const GroupRows& rows : kGroups) {
    wxStaticBoxSizer* group = AddGroup(*column[side], rows.text);
    side = 1 - side;
    wxWindow* box = group->GetStaticBox();
    // The lists span the value and slider columns: the dialog is no wider
    // than a 1280-pixel screen.
    auto* grid = new wxGridBagSizer(4, 8);
    group->Add(grid, 1, wxALL | wxEXPAND, 4);
    const int keep = rows.keepsRows ? wxRESERVE_SPACE_EVEN_IF_HIDDEN : 0;
    int row = 0;
    for (const int id : rows.ids) {
      // Captures row by reference, so cells land in the current row until the increment at its
      // end.
      const auto at = [&](int cell, int span = 1) { return std::pair{wxGBPosition(row, cell), wxGBSpan(1, span)}; };
      const auto add = [&](wxWindow* control, std::pair<wxGBPosition, wxGBSpan> place, int flags) {
        grid->Add(control, place.first, place.second, flags);
      };
      if (const AudioSliderRow* slider = FindAudioSlider(id)) {
        add(AddLabel(box, slider->labelId, slider->label), at(0), wxALIGN_CENTER_VERTICAL | keep);
        add(AddLabel(box, slider->valueText, "888 packets"), at(1), wxALIGN_CENTER_VERTICAL | keep);
        add(Register(id, new wxSlider(box, id, 0, 0, slider->maximum, wxDefaultPosition, wxSize(140, -1))), at(2),
            wxEXPAND | keep);
        // Reserved in every group, whatever keepsRows says, so a marker appearing or vanishing
        // does not shift the layout.
        add(AddMarker(box, slider->marker), at(3), wxALIGN_CENTER_VERTICAL | wxRESERVE_SPACE_EVEN_IF_HIDDEN);
        ++row;
        continue;
      }
      const Other* other = FindOther(id);
      if (other->list) {
        add(AddLabel(box, 0, other->text), at(0), wxALIGN_CENTER_VERTICAL);
        // Wide enough for the longest codec name, so a new list never resizes the dialog.
        auto* list = new wxChoice(box, id);
        list->SetMinSize(wxSize(kListWidth, -1));
        add(Register(id, list), at(1, 2), wxEXPAND | keep);
      } else {
        add(Register(id, new wxCheckBox(box, id, other->text)), at(0), wxALIGN_CENTER_VERTICAL | keep);
      }
      add(AddMarker(box, other->marker), at(3), wxALIGN_CENTER_VERTICAL | wxRESERVE_SPACE_EVEN_IF_HIDDEN);
      ++row;
    }
    // Column 2 holds the sliders and the right part of the lists, so these take up extra width
    // while labels and markers keep theirs.
    grid->AddGrowableCol(2);
  }
  Finish(body);
}

}  // namespace orun
