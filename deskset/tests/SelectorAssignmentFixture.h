/*
 * The constructor builds the session, enables its queue, loads the systems and labels and then
 * rebuilds the index tables, so a test body starts on a filled configuration. A selector block is
 * not part of that; tests that need one call SetSelectorCount. Results show up in two places: the
 * recording panel keeps its calls as text steps, and TakeQueued drains the session's queue and
 * decodes each frame into an id, a parameter and a payload.
 */
#pragma once
// A panel session (fake link, its queue enabled as a login would) over real
// client tables holding a small system list and label list, a recording
// main window, and what the session's queue carries: the ground of the
// selector-assignment dialog's tests, with and without its window.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "client/CClientConfigurationData.h"
#include "client/CPanelSession.h"
#include "client/CProfileSettings.h"
#include "client/tests/FakePanelLink.h"
#include "common/net/ControlFrameReader.h"
#include "deskset/ISelectorAssignmentPanel.h"
#include "platform/Text.h"
#include "tests/support/FakeAudioDevices.h"
#include "tests/support/TempFolder.h"

namespace orun::test {

// All four calls go into one list, so a test can check their order across kinds. Releasing key 4
// and then posting 12 with value -1 reads "release 4", "post 12 -1".
class CRecordingAssignmentPanel final : public ISelectorAssignmentPanel {
 public:
  void SetSelectorKeyPassive(int key) override { steps.push_back("passive " + std::to_string(key)); }
  void DeactivateAllSelectors() override { steps.push_back("deactivate"); }
  void PostCommand(int id, std::int32_t value) override {
    steps.push_back("post " + std::to_string(id) + " " + std::to_string(value));
  }
  void ReleaseSelectorKey(int key) override { steps.push_back("release " + std::to_string(key)); }
  std::vector<std::string> steps;
};

struct QueuedMessage {
  std::uint16_t id = 0;
  std::uint16_t parameter = 0;
  std::vector<std::uint8_t> payload;
};

// AddLabel copies these into a label record under other names: category becomes systemType, kind
// becomes labelCategory and clientType becomes labelType.
struct FixtureLabel {
  int id;
  int category, systemIndex, kind, clientType;
  const char* name;
  const char* listenOnly;
  const char* description;
  std::uint8_t restriction;
};

// Systems: local 0 "Main", the hidden RTS 31, RTS 2 "rts B", Delec 1
// "Delec A", local 3 "annex".
// Labels: see kFixtureLabels.
inline const FixtureLabel kFixtureLabels[] = {
    {10000, 0, 0, 0, 10, "Alice", "", "", 0},
    {10001, 0, 0, 0, 11, "Bob", "Bob (L)", "Desk 2", 0},
    {10002, 0, 0, 0, 50, "Radio", "", "", kNoLocalAssignmentByUser},
    {10003, 0, 0, 0, 100, "Phone", "Phone L", "", kNoRemoteAssignmentByUser},
    {10004, 0, 0, 2, 0, "All desks", "All (L)", "", 0},
    {10005, 0, 0, 1, 0, "Conference", "", "", 0},
    {10006, 1, 2, 0, 0, "rts port 1", "", "", 0},
    {10007, 1, 2, 0, 0, "RTS Port 2", "", "", kNoRemoteAssignmentByUser},
    {10008, 1, 2, 2, 0, "Ifb", "", "", kNoLocalAssignmentByUser},
    {10009, 2, 1, 0, 0, "Delec Ch 1", "Delec Ch 1 L", "", 0},
    {10010, 0, 3, 0, 12, "Annex desk", "", "", 0},
};

class SelectorAssignmentFixture : public ::testing::Test {
 protected:
  SelectorAssignmentFixture() {
    CProfileSettings::SelectProfile("");
    // Built in the body rather than as a plain member, so that the profile is selected first.
    session = std::make_unique<CPanelSession>(link, tables, profile, devices);
    session->SessionQueue().Enable();  // as a proven audio path does
    session->SetClientIndex(7);
    SetSystems({{0, 0, "Main"}, {1, 31, "Internal"}, {1, 2, "rts B"}, {2, 1, "Delec A"}, {0, 3, "annex"}});
    // One running number over all kinds and systems becomes labelIndex: "Alice" gets 0, "All
    // desks" 4 and "Annex desk" 10.
    int number = 0;
    for (const FixtureLabel& label : kFixtureLabels) AddLabel(label, number++);
    // Done once, after the last label. AddLabel does not do it, so a test that adds labels later
    // has to rebuild for itself.
    tables.RebuildIndexTables();
  }
  // The destructor body runs before any member is destroyed, so the session ends while the link,
  // tables, profile, devices and panel still exist.
  ~SelectorAssignmentFixture() override { session.reset(); }

  struct System {
    int category, index;
    const char* name;
  };
  void SetSystems(const std::vector<System>& systems) {
    std::vector<tagSystemListItem> records(systems.size());
    for (std::size_t i = 0; i < systems.size(); ++i) {
      records[i].category = static_cast<std::uint8_t>(systems[i].category);
      records[i].index = static_cast<std::uint8_t>(systems[i].index);
      Utf8ToField(systems[i].name, records[i].name, 21);
    }
    // Fatal assertions need a function returning void, which a constructor is not. A failure
    // leaves this helper only; the caller carries on.
    ASSERT_TRUE(tables.SetSystemList(static_cast<int>(records.size()), records.data(),
                                     records.size() * sizeof(tagSystemListItem)));
  }
  void AddLabel(const FixtureLabel& label, int number) {
    // Zeroed first, so fields not set below are 0 and not stack contents.
    tagLabelInfo info{};
    info.labelId = static_cast<std::int16_t>(label.id);
    info.systemType = static_cast<std::uint8_t>(label.category);
    info.systemIndex = static_cast<std::uint8_t>(label.systemIndex);
    info.labelCategory = static_cast<std::uint8_t>(label.kind);
    info.labelType = static_cast<std::uint8_t>(label.clientType);
    info.labelIndex = static_cast<std::int16_t>(number);
    Utf8ToField(label.name, info.selectorName, 21);
    Utf8ToField(label.listenOnly, info.selectorNameListenOnly, 21);
    Utf8ToField(label.description, info.description, 51);
    info.selectorAssignmentRestriction = label.restriction;
    ASSERT_TRUE(tables.SetLabelRecord(label.id, &info, sizeof info));
  }
  // The client's selector block with `count` entries of label 10000.
  void SetSelectorCount(int count) {
    // make_unique zeroes the block, so each field left out below is 0. The count must fit the
    // entries array, because the loop writes one entry per count.
    auto block = std::make_unique<tagSelectorAssignments>();
    block->activationLabel = -1;
    block->selectorCount = static_cast<std::int16_t>(count);
    for (int i = 0; i < count; ++i) {
      block->entries[i].labelId = 10000;
      block->entries[i].type = 3;
    }
    // Only the used part is handed over: 28 bytes ahead of the entries and 10 per entry, so a
    // count of 3 passes 58 bytes.
    ASSERT_TRUE(tables.SetSelectorAssignmentsRecord(block.get(), 28 + 10 * static_cast<std::size_t>(count)));
  }
  // Everything queued since the last call, oldest first.
  std::vector<QueuedMessage> TakeQueued() {
    std::vector<QueuedMessage> messages;
    std::vector<std::uint8_t> buffer(20000);
    for (;;) {
      // Reset on each round, because a pop that leaves it at 0 is what marks the queue as empty
      // and ends the loop.
      int written = 0;
      session->SessionQueue().PopFrame(FrameForm::Framed, buffer.data(), static_cast<int>(buffer.size()), &written);
      if (written == 0) return messages;
      const ReceivedFrame frame = ReadFrame(FrameForm::Framed, buffer.data(), static_cast<std::size_t>(written), 20000);
      // The function returns a value, so a fatal assertion cannot be used here; a frame that is
      // not complete is reported and still added to the result.
      EXPECT_EQ(frame.status, FrameReadStatus::Complete);
      // The payload is copied into the message because the next round writes over the same buffer.
      messages.push_back({frame.id, frame.parameter,
                          std::vector<std::uint8_t>(frame.payload, frame.payload + frame.payloadBytes)});
    }
  }

  CTempFolder temp;
  CProfileSettings profile;
  CClientConfigurationData tables;
  CFakeAudioDevices devices;
  CFakePanelLink link;
  std::unique_ptr<CPanelSession> session;
  CRecordingAssignmentPanel panel;
};

}  // namespace orun::test
