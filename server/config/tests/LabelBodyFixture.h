#pragma once
// The configuration of the file's section tests with a few more labels for
// the label body: a second panel (client 5, "pan5") that listens to party
// line 0, an RTSP source (client 7, "cam"), party line 5 and a readable sound
// file, and helpers that apply a body and take the store's bytes.
#include <gtest/gtest.h>

#include <cpprest/json.h>


#include <filesystem>
#include <fstream>
#include <string>

#include "common/records/ClientTypes.h"
#include "server/config/CLabelBodyReader.h"
#include "server/config/tests/SectionsFixture.h"

namespace orun::test {

constexpr int kPan5 = 10006;        // panel, client 5
constexpr int kCamera = 10007;      // RTSP source, client 7
constexpr int kPartyLine5 = 10015;  // party line 5

class LabelBodyFixture : public SectionsFixture {
 protected:
  void SetUp() override {
    SectionsFixture::SetUp();
    CConfigurationData& c = m_config;
    AddLocalClient(c, 5, kPan5, 10, "pan5");
    tagSelectorAssignments& block = *c.SelectorAssignments().Get(5);
    block.selectorCount = 0;
    AddSelector(c, 5, kProducers, kSelectorListen);
    AddLocalClient(c, 7, kCamera, kRtspVideoSourceType, "cam");
    ASSERT_GE(c.CreateLabelWithId(kSystemLocal, 0, kKindPartyLine, 5, kPartyLine5), 0);
    std::filesystem::create_directories(m_soundFolder);
    std::ofstream(m_soundFolder + "/ring.wav") << "RIFF....WAVE";
  }

  // The body (JSON text) applied to the label; the number is the label's own.
  LabelBodyResult Apply(int label, const std::string& json, LabelBodyMembers members = LabelBodyMembers::None) {
    return ApplyValue(label, web::json::value::parse(json), members);
  }
  LabelBodyResult ApplyValue(int label, const web::json::value& body, LabelBodyMembers members) {
    const tagLabelInfo* record = m_config.GetLabelRecord(label);
    return m_reader.ReadLabelBody(label, record ? record->labelIndex : -1, body, members);
  }

  // The view's full object of a label, sent through text as a client gets it.
  web::json::value View(int label) {
    web::json::value object;
    EXPECT_TRUE(m_config.WriteLabelSection(label, object, true));
    return web::json::value::parse(object.serialize());
  }

  // Every byte the store keeps for the labels and the local clients in use.
  std::string StoreBytes() const {
    std::string bytes;
    const auto add = [&](const void* data, std::size_t size) { bytes.append(static_cast<const char*>(data), size); };
    for (int slot = 0; slot < m_config.RecordCount(); ++slot) add(m_config.RecordAtSlot(slot), sizeof(tagLabelInfo));
    for (const int client : {int{kDefaultRecord}, 3, 5, 7, 999}) bytes += ClientBytes(client);
    for (const int group : {1}) {
      const CBitSet& set = *m_config.Memberships().FixedGroup(group);
      add(set.Data(), set.GetByteCount());
    }
    return bytes;
  }
  // The records a template client hands on to the clients that follow it.
  enum TemplateRecord : unsigned { kAudioRecord = 1, kOptionsRecord = 2, kSelectorRecord = 4 };
  // Every byte the store keeps for one client, but the records in leaveOut.
  std::string ClientBytes(int client, unsigned leaveOut = 0) const {
    std::string bytes;
    const auto add = [&](const void* data, std::size_t size) { bytes.append(static_cast<const char*>(data), size); };
    if (!(leaveOut & kAudioRecord)) add(m_config.AudioSettings().Get(client), sizeof(tagAudioSettings));
    if (!(leaveOut & kOptionsRecord)) add(m_config.ClientOptions().Get(client), sizeof(tagClientOptions));
    if (!(leaveOut & kSelectorRecord)) {
      add(m_config.SelectorAssignments().Get(client), sizeof(tagSelectorAssignments));
    }
    if (client == kDefaultRecord) return bytes;
    add(m_config.Credentials().Get(client), sizeof(tagClientCredentials));
    add(m_config.GetSelectorVolumeGainsRecord(client), sizeof(tagSelectorVolumeGains));
    for (const ListenSet which : {ListenSet::Forced, ListenSet::Blocked, ListenSet::Nearby}) {
      const CBitSet& set = *m_config.Memberships().Listen(which, client);
      add(set.Data(), set.GetByteCount());
    }
    const std::int64_t time = m_config.GetLastConnectTime(client);
    add(&time, sizeof time);
    return bytes;
  }

  std::string m_soundFolder = m_folder / "Sound Files";
  CLabelBodyReader m_reader{m_config, m_soundFolder};
};

}  // namespace orun::test
