#pragma once
// Selector and function keys on real skin pictures, a manual clock and a
// recording window: what the key tests share.
#include <gtest/gtest.h>

#include <array>
#include <deque>

#include "deskset/CSkinButton.h"
#include "deskset/tests/RecordingKeyWindow.h"
#include "platform/Clock.h"

namespace orun::test {

class SkinKeyFixture : public ::testing::Test {
 protected:
  static constexpr std::uint32_t kSelectorNumber = 7;
  // Where selectors sit in the window: 100 x 34 from (10, 20).
  static constexpr int kLeft = 10;
  static constexpr int kTop = 20;

  SkinKeyFixture() {
    SetProcessClock(&m_clock);
    // The flat theme's pictures A-E and the bitmap F.
    const int ids[] = {671, 670, 672, 673, 674};
    for (int i = 0; i < 5; ++i) m_pictures[i].LoadImageResource(ids[i], true, 100, 100, 5, 1);
    m_pictures[5].LoadBitmapResource(654, 100, 100, false, 5, 1);
    for (CSkinImage& picture : m_pictures) {
      picture.AddTextArea(0, {4, 8, 96, 26}, "Arial", "Arial Bold", 100);
      picture.AddTextArea(1, {5, 22, 10, 32}, "Arial Narrow", nullptr, 60);
      picture.AddTextArea(2, {91, 22, 96, 32}, "Arial Narrow", nullptr, 60);
      picture.AddTextArea(3, {35, 21, 64, 31}, "Arial Narrow", nullptr, 60);
    }
  }
  ~SkinKeyFixture() override { SetProcessClock(nullptr); }

  // A shown selector of parts parts (split into halves or thirds), picture index picture.
  CSkinButton& Selector(int parts, int picture = 0) {
    CSkinButton& key = m_keys.emplace_back(m_settings);
    key.Create(&m_pictures[0], 0, 0, kSelectorCommand, HitShape::Rectangle, kSelectorNumber, kStyleSelector, 0, kKeyUp);
    for (int i = 1; i < 6; ++i) key.AddPicture(&m_pictures[i]);
    key.SetPictureAndParts(picture, parts);
    key.Place(kLeft, kTop, 0, 0);
    const int width = key.ClientRect().Width();
    const int share = width / parts;
    for (int part = 0; part < parts; ++part) {
      const int right = part == parts - 1 ? kLeft + width : kLeft + (part + 1) * share;
      key.SetPartRect(part, {kLeft + part * share, kTop, right, kTop + key.ClientRect().Height()});
    }
    key.Activate(m_window);
    m_window.invalidated.clear();
    return key;
  }

  // x of the middle of part i of n.
  static int PartX(int i, int n) { return kLeft + 100 / n * i + 100 / n / 2; }
  static constexpr int kMiddleY = kTop + 17;

  void Down(CSkinButton& key, int x, int y = kMiddleY) {
    key.OnMouse(m_window, MouseMessage::LeftButtonDown, kMouseLeftButton, x, y, false);
  }
  void Up(CSkinButton& key, int x, int y = kMiddleY) {
    key.OnMouse(m_window, MouseMessage::LeftButtonUp, 0, x, y, false);
  }
  void Move(CSkinButton& key, int x, int y, std::uint32_t buttons = 0) {
    key.OnMouse(m_window, MouseMessage::Move, buttons, x, y, false);
  }

  CManualClock m_clock;
  CSelectorSettings m_settings;
  std::array<CSkinImage, 6> m_pictures;
  std::deque<CSkinButton> m_keys;  // keys never move: they hold a reference to the settings
  CRecordingKeyWindow m_window;
};

}  // namespace orun::test
