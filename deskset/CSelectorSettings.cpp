/*
 * Holds the colours and picture that selector keys share; the setters only store and repaint
 * nothing. Highlight defaults must be set before SetHighlightColours(0, 0), which copies them at
 * that moment.
 */
#include "deskset/CSelectorSettings.h"

namespace orun {

void CSelectorSettings::SetDefaultColours(std::uint32_t text, std::uint32_t background) {
  m_defaultText = text;
  m_defaultBackground = background;
}

void CSelectorSettings::SetDefaultInactiveColours(std::uint32_t text, std::uint32_t background) {
  m_defaultInactiveText = text;
  m_defaultInactiveBackground = background;
}

void CSelectorSettings::SetHighlightDefaults(std::uint32_t text, std::uint32_t background) {
  m_highlightDefaultText = text;
  m_highlightDefaultBackground = background;
}

void CSelectorSettings::SetHighlightColours(std::uint32_t text, std::uint32_t background) {
  // One zero is still a colour: text 0 with a nonzero background stores both as given.
  if (text != 0 || background != 0) {
    m_highlightText = text;
    m_highlightBackground = background;
  } else {
    m_highlightText = m_highlightDefaultText;
    m_highlightBackground = m_highlightDefaultBackground;
  }
}

const CSkinImage* CSelectorSettings::SelectorBackground() const {
  // A picture with either side at 0 counts as not loaded.
  const bool loaded = m_selectorBackground && m_selectorBackground->DisplayWidth() > 0 &&
                      m_selectorBackground->DisplayHeight() > 0;
  return loaded ? m_selectorBackground : nullptr;
}

}  // namespace orun
