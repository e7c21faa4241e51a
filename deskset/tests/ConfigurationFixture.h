/*
 * Supplies what a configuration test needs to run CConfigurationLogic without a window, a sound
 * server or real network cards. SetUp() fills the devices, the cards and two profile addresses; a
 * test may change them before Open() builds the logic on top of them. The card list is shared by
 * the whole process, so SetUp() fills it anew for each test and TearDown() withdraws the fake
 * source.
 */
#pragma once
// The configuration dialog's logic with fakes: a profile in a temporary
// registry, a fake sound server, fake network cards, a host that records
// warnings and answers name checks as told, and a keyboard that records its
// target.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/net/NetworkCards.h"
#include "deskset/CConfigurationLogic.h"
#include "tests/support/FakeAudioDevices.h"
#include "tests/support/TempFolder.h"

namespace orun::test {

class CRecordingConfigurationHost final : public IConfigurationHost {
 public:
  std::vector<std::string> warnings;
  int warnedControl = 0;  // the last warning's
  std::vector<std::string> resolved;  // names asked for
  bool resolves = true;
  bool answerAtOnce = true;
  // Filled only when answerAtOnce is false; the test calls it to deliver the answer later. It
  // holds one callback, so a second name check replaces the first.
  std::function<void(bool)> pending;

  void ShowWarning(const std::string& text, const std::string& caption, int controlId) override {
    // Checked here, so every warning in every test is held to this caption.
    EXPECT_EQ(caption, "Deskset ERROR");
    warnings.push_back(text);
    warnedControl = controlId;
  }
  void ResolveServerName(const std::string& name, std::function<void(bool)> done) override {
    resolved.push_back(name);
    if (answerAtOnce) {
      // The answer arrives inside the call, before ResolveServerName() returns to the logic.
      done(resolves);
    } else {
      pending = std::move(done);
    }
  }
};

class CRecordingKeyboard final : public IOnScreenKeyboard {
 public:
  int target = -1;  // never set
  void SetTarget(int editId) override { target = editId; }
};

// The cards the next query finds.
inline std::vector<InterfaceAddress>& FakeCards() {
  static std::vector<InterfaceAddress> cards;
  return cards;
}

// The source is a plain function with no access to the fixture, so it reads the shared list. It
// always succeeds and leaves the error number untouched.
inline bool FakeCardSource(std::vector<InterfaceAddress>* addresses, int*) {
  *addresses = FakeCards();
  return true;
}

constexpr InterfaceAddress Card(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
  return InterfaceAddress{(a << 24) | (b << 16) | (c << 8) | d, a == 127};
}

class ConfigurationFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    CProfileSettings::SelectProfile("");
    // The first card has the client address stored in the profile below.
    FakeCards() = {Card(10, 0, 0, 5), Card(192, 168, 1, 20), Card(127, 0, 0, 1)};
    SetInterfaceAddressSource(FakeCardSource);
    devices.capture = {{"mic.a", "Headset Microphone"}, {"mic.b", "Desk Microphone"}};
    devices.render = {{"out.a", "Headset Earphone"}, {"out.b", "Desk Speaker"}, {"out.c", "Default Device"}};
    profile.SetServerIPAddress("crossbar.example");
    profile.SetClientIPAddress("10.0.0.5");
  }
  void TearDown() override {
    // The source is taken away before the query runs again; in the other order the query would
    // still ask the fake.
    SetInterfaceAddressSource(nullptr);
    QueryNetworkCardIpAddresses();
  }

  // The hook runs once the logic exists and has its keyboard, but before its Open(). Calling this
  // again replaces the earlier logic, so references to the old one or its controls become invalid.
  CConfigurationLogic& Open(int templateId = kConfigurationTemplateDesktop,
                            const std::function<void(CConfigurationLogic&)>& before = {}) {
    logic = std::make_unique<CConfigurationLogic>(templateId, profile, devices, host);
    logic->SetKeyboard(&keyboard);
    if (before) before(*logic);
    logic->Open();
    return *logic;
  }
  // Valid only after Open(), because the logic pointer is null until then.
  const ConfigurationControls& Controls() const { return logic->Controls(); }

  CTempFolder temp;
  CProfileSettings profile;
  CFakeAudioDevices devices;
  CRecordingConfigurationHost host;
  CRecordingKeyboard keyboard;
  // Declared last, so it is destroyed first, while the profile, devices, host and keyboard it was
  // given still exist.
  std::unique_ptr<CConfigurationLogic> logic;
};

inline std::vector<std::string> Names(const DeviceChoiceControl& list) {
  std::vector<std::string> names;
  for (const DeviceChoice& item : list.choices.Items()) names.push_back(item.name);
  return names;
}

}  // namespace orun::test
