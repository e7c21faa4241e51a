#pragma once
// The user interface settings window without its toolkit: the nine colours
// of every panel, the selector spacings, the four colour schemes and the
// three graphics (selector window background, normal selector background,
// logo). Opening asks for the server's graphics list (6054, 0xFFFF); OK
// stores the record in the store, uploads the files chosen with "..."
// (6056) and sends the record (2018). A graphic keeps its checksum while its
// name is unchanged and no new file of that name goes up; else it is 0.
//
// A graphic the server's list has not named yet (no reply, or OK before it
// came) keeps its stored name and checksum. Refused with a message: a file
// name over 20 characters (picked or typed), spacing text that is not a
// 16-bit number; a file over 80,000 bytes (or unreadable) is not uploaded,
// and its graphic keeps the name it had.
//
// Colours are 0x00BBGGRR with 0xFF in the top byte when set; below
// 0x01000000 is "not set" (transparent).
//
// Threads: the user-interface thread.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/records/SystemRecords.h"
#include "overseer/ISettingsDlgView.h"

namespace orun {

class CConsoleStore;
class IConsoleRequests;

inline constexpr const char* kOverseerCaption = "Orun Overseer";
inline constexpr const char* kGraphicNameTooLongText = "Graphic File Name cannot be greater than 20 characters!";
inline constexpr const char* kGraphicUnreadableText = "Unable to open selected file!";

struct GraphicChoice {
  std::vector<std::string> items;  // the combo's list
  std::string text;                // the combo's text
  bool keepStored = true;          // untouched and no list received: the stored name stays
  std::string uploadName, uploadPath;  // a file chosen with "..."
};

class CUserInterfaceSettingsDlgLogic {
 public:
  // Colours, in the order of the schemes.
  enum { kTopBorder, kBottomBorder, kSelectorWindow, kNormalText, kNormalBackground, kIlluminatedText,
         kIlluminatedBackground, kDisabledText, kDisabledBackground, kColourCount };
  enum { kWindowGraphic, kSelectorGraphic, kLogoGraphic, kGraphicCount };
  static constexpr int kChooseOne = 0, kSchemeCount = 4, kMaxNameChars = 20;
  static constexpr std::uint32_t kSetBit = 0xFF000000, kFirstSetColour = 0x01000000;
  static constexpr std::uint32_t kMaxUploadBytes = 80000;
  // Controls.
  static constexpr int kVerticalSpacing = 1217, kHorizontalSpacing = 1218, kSchemes = 1232;
  static constexpr int kGraphicCombos[kGraphicCount] = {1226, 1229, 1230};

  CUserInterfaceSettingsDlgLogic(CConsoleStore& store, IConsoleRequests& session) : m_store(store), m_session(session) {}
  ~CUserInterfaceSettingsDlgLogic();
  CUserInterfaceSettingsDlgLogic(const CUserInterfaceSettingsDlgLogic&) = delete;
  CUserInterfaceSettingsDlgLogic& operator=(const CUserInterfaceSettingsDlgLogic&) = delete;

  // Called when the graphics list has filled the combos.
  void SetGraphicsChanged(std::function<void()> changed) { m_graphicsChanged = std::move(changed); }
  void Open();

  static bool IsSet(std::uint32_t colour) { return colour >= kFirstSetColour; }
  static const char* SchemeName(int scheme);
  std::uint32_t Colour(int colour) const { return m_colours[static_cast<std::size_t>(colour)]; }
  const std::string& SpacingText(bool vertical) const { return vertical ? m_vertical : m_horizontal; }
  int Scheme() const { return m_scheme; }
  const GraphicChoice& Graphic(int graphic) const { return m_graphics[static_cast<std::size_t>(graphic)]; }
  // "..." and the combo of the window and selector graphics: enabled while
  // their background colour is not set; the logo's always.
  bool IsChooserEnabled(int graphic) const;
  // "Transparent" of the selector window, normal and disabled backgrounds:
  // enabled while that colour is set.
  bool IsTransparentEnabled(int colour) const { return IsSet(Colour(colour)); }

  // The colour chooser's OK (0x00BBGGRR).
  void OnColourChosen(int colour, std::uint32_t chosen);
  void OnTransparent(int colour);
  void OnSchemeChosen(int scheme);
  void OnSpacingEdited(bool vertical, std::string text);
  // "..." gave a path: false, with the message, for a name over 20 characters.
  bool OnFileChosen(int graphic, const std::string& path, ISettingsDlgView& view);
  // A name chosen from the list or typed.
  void OnGraphicText(int graphic, std::string text);
  // True when the window closes with OK.
  bool OnOk(ISettingsDlgView& view);

 private:
  void OnGraphicsList(const std::vector<std::uint8_t>* payload);
  std::string StoredName(int graphic, std::uint16_t* checksum = nullptr) const;

  CConsoleStore& m_store;
  IConsoleRequests& m_session;
  std::array<std::uint32_t, kColourCount> m_colours{};
  std::string m_vertical, m_horizontal;
  int m_scheme = kChooseOne;
  std::array<GraphicChoice, kGraphicCount> m_graphics;
  std::function<void()> m_graphicsChanged;
};

}  // namespace orun
