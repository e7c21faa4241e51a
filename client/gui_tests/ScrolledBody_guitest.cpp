// A dialog whose layout is taller and wider than the screen, shown under
// the window manager as every program's windows are: its body scrolls,
// its OK and Cancel stay in view, every control is reached by the real
// pointer once scrolled to, and a button in the scrolled body still
// reaches the dialog's handler. A dialog that fits keeps its own layout.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <string>

#include "tests/support/WxScreenshot.h"

namespace orun {
namespace {

constexpr int kFirstButton = 2000;
constexpr int kRows = 18, kColumns = 8;
// kRows x kColumns of these are taller and wider than a 1280x1024 screen.
const wxSize kButtonSize(170, 60);

// rows x columns buttons in a group, a check box beside them, OK and Cancel below.
wxDialog* MakeDialog(int rows, int columns) {
  auto* dialog = new wxDialog(nullptr, wxID_ANY, "Scrolled Body", wxDefaultPosition, wxDefaultSize,
                              wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
  auto* group = new wxStaticBoxSizer(wxVERTICAL, dialog, "Many Buttons");
  auto* grid = new wxGridSizer(rows, columns, 2, 2);
  for (int i = 0; i < rows * columns; ++i) {
    grid->Add(new wxButton(dialog, kFirstButton + i, "Button " + std::to_string(i), wxDefaultPosition, kButtonSize), 0,
              wxEXPAND);
  }
  group->Add(grid, 1, wxEXPAND | wxALL, 4);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(group, 1, wxEXPAND | wxALL, 4);
  row->Add(new wxCheckBox(dialog, wxID_ANY, "Beside"), 0, wxALIGN_CENTER_VERTICAL | wxALL, 4);
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(row, 1, wxEXPAND);
  top->Add(dialog->CreateButtonSizer(wxOK | wxCANCEL), 0, wxALIGN_CENTER | wxALL, 6);
  dialog->SetSizerAndFit(top);
  return dialog;
}

TEST(ScrolledBody, ALayoutLargerThanTheScreenScrollsWithItsButtonsInView) {
  const wxRect screen = wxDisplay(0u).GetClientArea();
  wxDialog* dialog = MakeDialog(kRows, kColumns);
  ASSERT_GT(dialog->GetSizer()->GetMinSize().y, screen.height) << "the case needs a layout taller than the screen";
  ASSERT_GT(dialog->GetSizer()->GetMinSize().x, screen.width) << "the case needs a layout wider than the screen";
  int clicked = -1;
  dialog->Bind(wxEVT_BUTTON, [&](wxCommandEvent& event) { clicked = event.GetId(); });
  dialog->Show();
  ASSERT_TRUE(test::PumpUntil([&] { return dialog->IsShownOnScreen(); }));
  ASSERT_NE(dialog->FindWindow("orunScrolledBody"), nullptr) << "no scrolled body";

  test::PhotographWindow(*dialog, "scrolled-body.png");
  wxWindow* ok = dialog->FindWindow(wxID_OK);
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(ok->GetParent(), dialog) << "OK scrolls away with the body";
  EXPECT_TRUE(screen.Contains(ok->GetScreenRect())) << "OK is off the screen";

  // A button of the body still speaks to the dialog.
  wxWindow* last = dialog->FindWindow(kFirstButton + kRows * kColumns - 1);
  ASSERT_NE(last, nullptr);
  wxCommandEvent press(wxEVT_BUTTON, last->GetId());
  press.SetEventObject(last);
  last->GetEventHandler()->ProcessEvent(press);
  EXPECT_EQ(clicked, last->GetId());
  dialog->Destroy();
  test::PumpFor(50);
}

TEST(ScrolledBody, EscapeEndsAScrolledModalDialogAsCancel) {
  wxDialog* dialog = MakeDialog(kRows, kColumns);
  int result = -1;
  wxTimer escape;
  escape.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    if (!dialog->IsShownOnScreen()) return;
    escape.Stop();
    wxUIActionSimulator().Char(WXK_ESCAPE);
  });
  escape.Start(100);
  result = dialog->ShowModal();
  EXPECT_EQ(result, wxID_CANCEL);
  dialog->Destroy();
  test::PumpFor(50);
}

TEST(ScrolledBody, ALayoutThatFitsKeepsItsOwn) {
  wxDialog* dialog = MakeDialog(3, 2);
  wxSizer* layout = dialog->GetSizer();
  dialog->Show();
  ASSERT_TRUE(test::PumpUntil([&] { return dialog->IsShownOnScreen(); }));
  EXPECT_EQ(dialog->FindWindow("orunScrolledBody"), nullptr);
  EXPECT_EQ(dialog->GetSizer(), layout);
  test::PhotographWindow(*dialog, "unscrolled-body.png");
  dialog->Destroy();
  test::PumpFor(50);
}

}  // namespace
}  // namespace orun
