#pragma once
// Settings every selector key shares: default, inactive and highlight
// colours, the legend weight, the selector background picture and the main
// window the colour setters repaint. The panel key view owns the one copy;
// keys hold a reference. User-interface thread only.
#include <cstdint>

#include "deskset/CSkinImage.h"
#include "deskset/ISkinKeyWindow.h"

namespace orun {

class CSelectorSettings {
 public:
  void SetDefaultColours(std::uint32_t text, std::uint32_t background);
  void SetDefaultInactiveColours(std::uint32_t text, std::uint32_t background);
  void SetHighlightDefaults(std::uint32_t text, std::uint32_t background);
  // Stores both when either is nonzero; both 0 restores the highlight defaults.
  void SetHighlightColours(std::uint32_t text, std::uint32_t background);
  void SetBoldLegends(bool bold) { m_boldLegends = bold; }
  // The picture behind normal selectors when the default background is 0; null for none.
  void SetSelectorBackground(const CSkinImage* image) { m_selectorBackground = image; }
  void SetMainWindow(ISkinKeyWindow* window) { m_mainWindow = window; }

  std::uint32_t DefaultText() const { return m_defaultText; }
  std::uint32_t DefaultBackground() const { return m_defaultBackground; }
  std::uint32_t DefaultInactiveText() const { return m_defaultInactiveText; }
  std::uint32_t DefaultInactiveBackground() const { return m_defaultInactiveBackground; }
  std::uint32_t HighlightText() const { return m_highlightText; }
  std::uint32_t HighlightBackground() const { return m_highlightBackground; }
  bool BoldLegends() const { return m_boldLegends; }
  // The selector background when one is loaded (it has a size), else null.
  const CSkinImage* SelectorBackground() const;
  ISkinKeyWindow* MainWindow() const { return m_mainWindow; }

 private:
  std::uint32_t m_defaultText = 0;
  std::uint32_t m_defaultBackground = 0;
  std::uint32_t m_defaultInactiveText = 0;
  std::uint32_t m_defaultInactiveBackground = 0;
  std::uint32_t m_highlightDefaultText = 0;
  std::uint32_t m_highlightDefaultBackground = 0;
  std::uint32_t m_highlightText = 0;
  std::uint32_t m_highlightBackground = 0;
  bool m_boldLegends = false;
  const CSkinImage* m_selectorBackground = nullptr;
  ISkinKeyWindow* m_mainWindow = nullptr;
};

}  // namespace orun
