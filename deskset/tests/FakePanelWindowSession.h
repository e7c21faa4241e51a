/*
 * Plays the session behind the main panel window, with public fields as its answers. Some calls
 * change those answers, as logout and a lost link do for loggedIn; others are merely counted,
 * listed or logged. Window and dialogs are kept as plain pointers that the test can call back
 * through, and they are not owned.
 */
#pragma once
// The main panel window's session for tests: answers as set, records what
// the window asked (into a log shared with the other doubles, when given).
#include <map>
#include <string>
#include <vector>

#include "deskset/IPanelWindowSession.h"

namespace orun::test {

class CFakePanelWindowSession final : public IPanelWindowSession {
 public:
  explicit CFakePanelWindowSession(std::vector<std::string>* log = nullptr) : m_log(log) {}

  bool IsLoggedIn() const override { return loggedIn; }
  bool CheckConnectionLost() override {
    ++connectionChecks;
    // A lost link also ends the login. linkGone stays set, so later checks report the loss again
    // until the test clears it.
    if (linkGone) loggedIn = false;
    return linkGone;
  }
  void Logout() override {
    loggedIn = false;
    Log("logout");
  }
  // A null pointer is the way to clear the window, and it is logged as such.
  void SetMainWindow(IPanelWindow* w) override {
    window = w;
    Log(w ? "main window set" : "main window cleared");
  }
  void EnableStatisticsReports() override { Log("statistics reports"); }
  bool StartAudio() override {
    Log("start audio");
    return audioStarts;
  }
  // Follows the same switch as StartAudio, whether or not that has been called.
  bool HasAudioGraph() const override { return audioStarts; }
  void RestartAudio() override {
    ++audioRestarts;
    Log("restart audio");
  }
  std::string MissingSoundCard() override { return missingSoundCard; }
  void SetMasterVolume(int volume) override { volumes.push_back(volume); }
  void ReportTalkState() override { ++talkReports; }
  void SetDialogs(IPanelDialogs* d) override { dialogs = d; }
  void ToggleStatisticsDialog() override { statisticsOpen = !statisticsOpen; }
  // Answers whether the dialog is open, which changes with ToggleStatisticsDialog; CloseDialogs
  // does not change it.
  bool RefreshStatisticsDialog() override { return statisticsOpen; }
  void CloseDialogs() override { Log("close dialogs"); }
  void ReloadSelectorAssignmentLabels() override { Log("reload labels"); }
  // The lookup is made in two steps because operator[] cannot be used on a const map. A button the
  // test never set reads as not pressed.
  bool PanelButton(int button) const override { return buttons.count(button) != 0 && buttons.at(button); }
  int SelectorsPerRow() const override { return selectorsPerRow; }
  void StoreSelectorsPerRow(int columns) override {
    selectorsPerRow = columns;
    // Counts each store, even one that repeats the present number of columns.
    ++assignmentsSent;
  }
  // There are three files, so the kind must convert to an index from 0 to 2.
  PanelImageFile ImageFile(PanelImageKind kind) const override { return files[static_cast<int>(kind)]; }
  bool RequestImageFile(const std::string& name) override {
    requestedFiles.push_back(name);
    return true;
  }
  PanelLookSettings LookSettings() const override { return look; }
  void VoiceActivityColours(std::uint32_t& text, std::uint32_t& background) const override {
    text = voiceText;
    background = voiceBackground;
  }

  bool loggedIn = true;
  bool linkGone = false;
  bool audioStarts = true;
  bool statisticsOpen = false;
  int connectionChecks = 0;
  int audioRestarts = 0;
  std::string missingSoundCard;
  int talkReports = 0;
  int selectorsPerRow = 5;
  int assignmentsSent = 0;
  IPanelWindow* window = nullptr;
  IPanelDialogs* dialogs = nullptr;
  std::vector<int> volumes;
  std::map<int, bool> buttons;
  PanelImageFile files[3];
  std::vector<std::string> requestedFiles;
  PanelLookSettings look;
  std::uint32_t voiceText = 0, voiceBackground = 0;

 private:
  void Log(const std::string& line) {
    if (m_log) m_log->push_back(line);
  }
  std::vector<std::string>* m_log;
};

}  // namespace orun::test
