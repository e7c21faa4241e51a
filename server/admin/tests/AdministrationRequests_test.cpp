// Requests of a logged-in console, driven directly on this thread: replies
// as a table, the privilege rules checked by a later read, and malformed
// requests (a table, then a bounded random loop) that change nothing and
// leave the session serving.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "common/records/ClientRecords.h"
#include "common/records/LabelRecord.h"
#include "common/records/SystemRecords.h"
#include "server/services/IApplicationControl.h"
#include "server/failover/CFailoverState.h"
#include "server/admin/tests/AdministeredWorld.h"
#include "tests/support/TraceCapture.h"

namespace orun {
namespace {

using test::QueuedMessage;
using namespace test::administered;

// Builds a credentials update for one index, where -1 stands for the master record and 0 upwards
// for clients. The record starts zeroed, so fields not set here go out as zero bytes.
tagClientCredentials Credentials(int index, const char* name, const char* password) {
  tagClientCredentials record{};
  record.index = static_cast<std::int16_t>(index);
  SetWideField(record.loginName, name);
  SetWideField(record.loginPassword, password);
  return record;
}

TEST(AdministrationRequests, RequestsAreAnsweredWithTheirRecords) {
  CAdministeredWorld world;
  test::CDrivenConsole console(*world.configuration);
  console.LogIn("admin", "masterpw");
  const test::CAllTracesOn restoresTheFilter;  // the process's filter, which the later steps change
  // These three filters are what request 6043 has to hand back: its reply carries the count 3 as
  // parameter and 3 * 4 = 12 bytes of payload.
  const std::uint32_t filter[3] = {1, 2, 3};
  DebugFilter().SetFilters(3, filter, false);
  // Read from the store rather than written as a number, because the length of the 6015 reply
  // grows with it: 28 bytes plus 10 for each selector of the desk.
  const int selectors = world.Selectors(kDesk).selectorCount;
  struct Case {
    std::uint16_t id;
    std::uint16_t parameter;
    std::uint16_t replyId;
    std::size_t replyBytes;
  };
  // Parameters are 16 bits wide, so 0xFFFF is index -1 and 0xFFFE is index -2. The requests name
  // no payload here, and the sizes are exact, so a record that gains or loses a field fails its
  // row.
  const Case cases[] = {
      {6006, kDesk, 2006, 50},
      {6006, 0xFFFF, 2006, 50},
      {6009, kDesk, 2004, 250},
      {6009, kSip, 2004, 550},
      {6009, 0xFFFE, 2004, 550},
      {6015, kDesk, 2001, 28 + 10 * static_cast<std::size_t>(selectors)},
      {6026, 7, 6027, 125},
      {6043, 0, 6044, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const std::uint8_t unread[2] = {};
    // 6043 is the one request in the table that goes out with a payload, two zero bytes; the
    // others are sent with length 0 although the pointer is set.
    console.Send(c.id, c.parameter, unread, c.id == 6043 ? 2 : 0);
    const std::vector<QueuedMessage> replies = console.Run();
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].id, c.replyId);
    EXPECT_EQ(replies[0].parameter, c.id == 6043 ? 3 : c.parameter);
    EXPECT_EQ(replies[0].payload.size(), c.replyBytes);
  }
  const std::uint32_t everything = 0xFFFFFFFFu;  // every type, target and category
  // Replaces the three narrow filters set above, which could keep the lines counted below out of
  // the capture.
  DebugFilter().SetFilters(1, &everything, false);
  test::CTraceCapture trace;
  // One id without a meaning to the console and one that belongs to the server's own replies. Both
  // are only traced: nothing is answered, and the session stays open.
  console.Send(6030, 0, nullptr, 0);
  console.Send(Id(MessageId::ADMIN_SYSTEM_STATUS_RESPONSE), 0, nullptr, 0);
  EXPECT_TRUE(console.Run().empty());
  EXPECT_EQ(trace.Count("Message ID 6030 not recognized (Size of message: 0 bytes)"), 1);
  EXPECT_EQ(trace.Count("Message ID 6005 not recognized"), 1);
  EXPECT_FALSE(console.handler->IsCloseRequested());
}

// Audio settings naming a codec this build cannot create, or one it cannot
// create at the record's rate, are refused whole, for a client and for the
// defaults: the activity log says why, and the console gets the stored
// record back so it shows what is kept.
TEST(AdministrationRequests, AudioSettingsWithACodecThatCannotBeCreatedAreRefusedWhole) {
  CAdministeredWorld world;
  CConfigurationData& config = *world.configuration;
  test::CDrivenConsole console(config);
  console.LogIn("admin", "masterpw");
  test::CTraceCapture trace;
  struct Case {
    bool defaults;  // the default record, else the desk's
    std::uint8_t codec;
    std::uint16_t rate;  // 0: the stored one
    const char* why;     // after "Audio Settings: " in the activity line
  };
  const Case cases[] = {
      {false, 3, 0, "AUDIO_CODEC 3 (iLBC) cannot be created here"},
      {false, 8, 0, "AUDIO_CODEC 8 (G.722.1 ADPCM) cannot be created here"},
      {true, 8, 0, "AUDIO_CODEC 8 (G.722.1 ADPCM) cannot be created here"},
      {false, 6, 16000, "AUDIO_CODEC 6 (GSM) at AUDIO_ENCODE_SAMPLE_RATE_IN_HZ 16000 cannot be created here"},
      {false, 1, 48000, "AUDIO_CODEC 1 (Speex CELP) at AUDIO_ENCODE_SAMPLE_RATE_IN_HZ 48000 cannot be created here"},
      {true, 2, 8000, "AUDIO_CODEC 2 (G.722 ADPCM) at AUDIO_ENCODE_SAMPLE_RATE_IN_HZ 8000 cannot be created here"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // Index -1 reaches the default record through the same Get as a client's, which lets one loop
    // body check both.
    const int index = c.defaults ? -1 : kDesk;
    // Dereferencing makes a copy, so the comparison after the request is against the old bytes and
    // not against the stored record itself.
    const tagAudioSettings before = *config.AudioSettings().Get(index);
    tagAudioSettings sent = before;
    sent.codec = c.codec;
    if (c.rate != 0) sent.encodeSampleRateHz = c.rate;
    // A change that is acceptable by itself travels with the codec. If the handler stored the rest
    // of the record and dropped only the codec, the comparison with the old bytes would show these
    // 20 ms.
    sent.jitterBufferSizeMs = static_cast<std::uint16_t>(before.jitterBufferSizeMs + 20);
    // The defaults have their own message id, sent here with parameter 1. The reply still comes
    // under the id of the client record, with parameter 0xFFFF to mark it as the defaults.
    console.Send(c.defaults ? MessageId::CONFIGURATION_DATA_DEFAULT_AUDIO_SETTINGS
                            : MessageId::CONFIGURATION_DATA_AUDIO_SETTINGS,
                 c.defaults ? 1 : kDesk, &sent, sizeof sent);
    const std::vector<QueuedMessage> replies = console.Run();
    EXPECT_EQ(std::memcmp(config.AudioSettings().Get(index), &before, sizeof before), 0);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].id, Id(MessageId::CONFIGURATION_DATA_AUDIO_SETTINGS));
    EXPECT_EQ(replies[0].parameter, c.defaults ? 0xFFFF : kDesk);
    ASSERT_EQ(replies[0].payload.size(), sizeof before);
    EXPECT_EQ(std::memcmp(replies[0].payload.data(), &before, sizeof before), 0);
    // The capture runs across the whole loop and the second and third rows give the same text, so
    // an exact count of 1 could fail on the third row.
    EXPECT_GE(trace.Count(std::string("Audio Settings: ") + c.why), 1);
  }
  // One refusal line for each of the six rows, and no update line so far. The count of 1 at the
  // end therefore belongs to the accepted record alone.
  EXPECT_EQ(trace.Count("System Configuration change refused ... "), 6);
  EXPECT_EQ(trace.Count("Audio Settings updated"), 0);
  // A codec that can be created at its rate is stored as before.
  tagAudioSettings wideband = *config.AudioSettings().Get(kDesk);
  // Codec 2 was refused at 8000 Hz in the last row and is accepted at 16000 Hz, so it is the pair
  // that decides. An accepted record gets no reply; the store and the activity line are the
  // evidence.
  wideband.codec = 2;
  wideband.encodeSampleRateHz = 16000;
  console.Send(MessageId::CONFIGURATION_DATA_AUDIO_SETTINGS, kDesk, &wideband, sizeof wideband);
  EXPECT_TRUE(console.Run().empty());
  EXPECT_EQ(config.AudioSettings().Get(kDesk)->codec, 2);
  EXPECT_EQ(config.AudioSettings().Get(kDesk)->encodeSampleRateHz, 16000);
  EXPECT_EQ(trace.Count("Audio Settings updated"), 1);
}

// Each change request sent at levels 1, 2 and 3; whether it acted is read
// back afterwards.
TEST(AdministrationRequests, PrivilegeTable) {
  using Act = std::function<bool(CAdministeredWorld&, test::CDrivenConsole&)>;
  // Each act sends one request and returns true when a read of the state shows its effect. The
  // expected answer stays outside the act, so the same function serves all three levels.
  struct Case {
    const char* what;
    bool belowMaster;  // acted on at levels 2 and 3 too
    Act act;
  };
  using Edit = std::function<void(tagLabelInfo&)>;
  // Returns an act that edits a copy of the client's label and sends it whole. The client and the
  // edit are captured by value because the act runs long after this call has returned. The letter
  // Z in the description is the mark that is read back: it shows whether the record was taken at
  // all, even for an edit that leaves its own field at the old value.
  const auto labelEdit = [](int client, Edit edit) {
    return [client, edit](CAdministeredWorld& world, test::CDrivenConsole& console) {
      tagLabelInfo label = *world.configuration->GetLabelRecord(world.labels[client]);
      edit(label);
      label.description[0] = u'Z';
      console.Send(MessageId::ADMIN_CLIENT_INFO_UPDATE, static_cast<std::uint16_t>(label.labelId), &label,
                   sizeof label);
      // The store can be read at once, without Run, because Send calls the handler's OnMessage on
      // this thread.
      return world.configuration->GetLabelRecord(world.labels[client])->description[0] == u'Z';
    };
  };
  const auto labelUpdate = [labelEdit](int client, std::uint8_t privilege) {
    return labelEdit(client, [privilege](tagLabelInfo& label) { label.overseerPrivileges = privilege; });
  };
  // The bit is added to the flags already there, so the request differs from the stored label in
  // this flag and the Z mark only.
  const auto suspend = [](tagLabelInfo& label) { label.flagsA |= kLabelDisabled; };
  const auto domainLogins = [](tagLabelInfo& label) { label.flagsB |= kUseDomainAuthentication; };
  // The label id travels as the parameter, with no payload. It is looked up inside the act because
  // each case runs in a world of its own.
  const auto labelDelete = [](int client) {
    return [client](CAdministeredWorld& world, test::CDrivenConsole& console) {
      console.Send(MessageId::ADMIN_LABEL_INFO_DELETE, static_cast<std::uint16_t>(world.labels[client]), nullptr, 0);
      return world.configuration->GetLabelRecord(world.labels[client]) == nullptr;
    };
  };
  // Rows marked false touch the master record, a client or label with master rights, or the system
  // as a whole, and may be done at level 1 only. Deleting is stricter than editing: a plain client
  // can be suspended at levels 2 and 3 but not deleted there.
  const Case cases[] = {
      {"deleting a client holding master rights", false, labelDelete(kBoss)},
      {"deleting a plain client", false, labelDelete(kDesk)},
      {"master credentials", false,
       [](CAdministeredWorld& world, test::CDrivenConsole& console) {
         const tagClientCredentials record = Credentials(-1, "usurper", "x");
         console.Send(MessageId::ADMIN_CLIENT_CREDENTIALS_UPDATE, 0, &record, sizeof record);
         return world.Name(-1) == "usurper";
       }},
      {"credentials of a client holding master rights", false,
       [](CAdministeredWorld& world, test::CDrivenConsole& console) {
         const tagClientCredentials record = Credentials(kBoss, "boss", "mine");
         console.Send(MessageId::ADMIN_CLIENT_CREDENTIALS_UPDATE, 0, &record, sizeof record);
         // Only the password is compared, so the row turns on the one field meant to change.
         return world.Password(kBoss) == "mine";
       }},
      {"credentials of a plain client", true,
       [](CAdministeredWorld& world, test::CDrivenConsole& console) {
         const tagClientCredentials record = Credentials(kDesk, "desk2", "new");
         console.Send(MessageId::ADMIN_CLIENT_CREDENTIALS_UPDATE, 0, &record, sizeof record);
         return world.Name(kDesk) == "desk2" && world.Password(kDesk) == "new";
       }},
      {"a label given master rights", false, labelUpdate(kDesk, kMasterPrivileges)},
      {"a label losing master rights", false, labelUpdate(kBoss, kStandardPrivileges)},
      {"a label keeping its rights", true, labelUpdate(kDesk, kNoPrivileges)},
      {"suspending a client holding master rights", false, labelEdit(kBoss, suspend)},
      {"suspending a plain client", true, labelEdit(kDesk, suspend)},
      {"domain logins for a client holding master rights", false, labelEdit(kBoss, domainLogins)},
      {"domain logins for a plain client", true, labelEdit(kDesk, domainLogins)},
      {"system options", false,
       [](CAdministeredWorld& world, test::CDrivenConsole& console) {
         // Starts from the stored options and changes a single field, so a level that is allowed
         // to write leaves the other options as they were.
         tagSystemOptions options = world.configuration->System().Options();
         options.voiceActivityTextColor = 4321;
         console.Send(MessageId::CONFIGURATION_DATA_SYSTEM_OPTIONS, 0, &options, sizeof options);
         return world.configuration->System().Options().voiceActivityTextColor == 4321;
       }},
      {"system restart", false,
       [](CAdministeredWorld&, test::CDrivenConsole& console) {
         const int before = StandInApplicationControl().RestartRequests();
         const std::uint8_t one = 1;
         console.Send(MessageId::ADMIN_SYSTEM_RESTART_REQUEST, 0, &one, 1);
         return StandInApplicationControl().RestartRequests() == before + 1;
       }},
      {"force failover", false,
       [](CAdministeredWorld&, test::CDrivenConsole& console) {
         // The state lives on this stack frame while a pointer to it is published. It has to be
         // withdrawn before the return, or later code could follow a pointer to a destroyed
         // object; the hand-over flag is then read from the local object.
         CFailoverState state(FailoverRole::Primary, {}, nullptr);
         PublishFailoverState(&state);
         const std::uint8_t one = 1;
         console.Send(MessageId::ADMIN_FORCE_FAILOVER, 0, &one, 1);
         PublishFailoverState(nullptr);
         return state.TakeHandOver();
       }},
      {"user-interface settings", true,
       [](CAdministeredWorld& world, test::CDrivenConsole& console) {
         tagUserInterfaceSettings settings = world.configuration->System().UserInterface();
         settings.selectorVerticalSpacing = 77;
         console.Send(MessageId::CONFIGURATION_DATA_USER_INTERFACE_SETTINGS, 0, &settings, sizeof settings);
         return world.configuration->System().UserInterface().selectorVerticalSpacing == 77;
       }},
      {"client options", true,
       [](CAdministeredWorld& world, test::CDrivenConsole& console) {
         std::vector<std::uint8_t> options(250);
         std::memcpy(options.data(), world.configuration->GetClientOptionsRecord(kDesk).data, options.size());
         // Flipping all the bits makes the byte differ whatever was stored, for example 0x00
         // becomes 0xFF. Without a sure difference, the comparison would succeed even when the
         // request was refused.
         options[10] ^= 0xFF;
         console.Send(MessageId::CONFIGURATION_DATA_CLIENT_OPTIONS, kDesk, options.data(), options.size());
         return std::memcmp(world.configuration->GetClientOptionsRecord(kDesk).data, options.data(),
                            options.size()) == 0;
       }},
      {"fixed group members", true,
       [](CAdministeredWorld& world, test::CDrivenConsole& console) {
         std::uint8_t members[125] = {0x05};
         console.Send(MessageId::ADMIN_FIXED_GROUP_MEMBERSHIP_UPDATE, 7, members, sizeof members);
         return static_cast<const std::uint8_t*>(world.configuration->GetFixedGroupMembers(7).data)[0] == 0x05;
       }},
      {"blocked listens", true,
       [](CAdministeredWorld& world, test::CDrivenConsole& console) {
         // The 125 bytes are a bit set with the lowest bit first: 0x02 in byte 0 is member 1,
         // which TestBit(1) reads back.
         std::uint8_t members[125] = {0x02};
         console.Send(MessageId::ADMIN_BLOCKED_LISTEN_UPDATE, kDesk, members, sizeof members);
         return world.configuration->Memberships().Listen(ListenSet::Blocked, kDesk)->TestBit(1);
       }},
  };
  for (int level = 1; level <= 3; ++level) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + " at level " + std::to_string(level));
      // A fresh world and console for each row, since an earlier row may have deleted the desk or
      // changed its login, and a leftover change would look like success at a level that was
      // refused.
      CAdministeredWorld world;
      test::CDrivenConsole console(*world.configuration);
      console.LogIn(kLogins[level][0], kLogins[level][1]);
      // Stops the test if the login gave another level, because the expectations below would then
      // be measured against the wrong rights.
      ASSERT_EQ(console.handler->PrivilegeLevel(), level);
      // Level 1 may do everything in the table; below it the row decides. Deleting a plain client
      // is thus expected to act at level 1 and to do nothing at 2 and 3.
      EXPECT_EQ(c.act(world, console), level == 1 || c.belowMaster);
      EXPECT_FALSE(console.handler->IsCloseRequested());
    }
  }
}

// The new name is stored at both levels, which shows that the request itself was accepted. The
// empty password is taken literally at level 1, leaving the desk with none, while at level 2
// "deskpw" survives.
TEST(AdministrationRequests, BelowLevelOneAnEmptyPasswordKeepsTheStoredOne) {
  for (int level = 1; level <= 2; ++level) {
    CAdministeredWorld world;
    test::CDrivenConsole console(*world.configuration);
    console.LogIn(kLogins[level][0], kLogins[level][1]);
    const tagClientCredentials record = Credentials(kDesk, "renamed", "");
    console.Send(MessageId::ADMIN_CLIENT_CREDENTIALS_UPDATE, 0, &record, sizeof record);
    EXPECT_EQ(world.Name(kDesk), "renamed");
    EXPECT_EQ(world.Password(kDesk), level == 1 ? "" : "deskpw") << level;
  }
}

TEST(AdministrationRequests, MalformedRequestsChangeNothingAndTheSessionServesOn) {
  CAdministeredWorld world;
  test::CDrivenConsole console(*world.configuration);
  console.LogIn("admin", "masterpw");
  CConfigurationData& config = *world.configuration;
  // Copies the 250 bytes out of the store, so that the comparison after the table has something
  // independent to compare with.
  const std::vector<std::uint8_t> before(static_cast<const std::uint8_t*>(config.GetClientOptionsRecord(kDesk).data),
                                         static_cast<const std::uint8_t*>(config.GetClientOptionsRecord(kDesk).data) +
                                             250);
  const tagClientCredentials outOfRange = Credentials(1000, "x", "y");
  // "Below master" means the index here, one under the master's -1, and not a privilege level.
  const tagClientCredentials belowMaster = Credentials(-2, "x", "y");
  std::vector<std::uint8_t> selectors(28 + 10, 0);
  // Byte 24 holds the number of entries. Five would need 28 + 5 * 10 = 78 bytes, but only 38 are
  // sent, so trusting the count would read past the payload.
  selectors[24] = 5;  // five entries announced, one sent
  const std::vector<std::uint8_t> big(600, 0xAB);
  struct Case {
    std::uint16_t id;
    std::uint16_t parameter;
    const void* payload;
    std::size_t bytes;
  };
  // The rows miss a valid request in one respect: a length beside the right one (249 for 250, 126
  // for 125), an index out of range, or a count that disagrees with the length. For 6045 the
  // parameter counts four-byte filters: 2 with 4 bytes is too short, while 257 comes with a
  // matching length and is refused for the count itself.
  const Case cases[] = {
      {2004, kDesk, big.data(), 249},
      {2004, kDesk, big.data(), 600},
      {2004, 1000, big.data(), 250},
      {2004, 0xFFFD, big.data(), 250},
      {2006, kDesk, big.data(), 49},
      {2006, 0xFFFF, big.data(), 50},  // the audio defaults come with 2014
      {2001, kDesk, selectors.data(), selectors.size()},
      {2018, 0, big.data(), 199},
      {6006, 1000, nullptr, 0},
      {6006, kDesk, big.data(), 1},
      {6009, 0xFFFD, nullptr, 0},
      {6015, 0xFFFE, nullptr, 0},
      {6026, 100, nullptr, 0},
      {6028, 100, big.data(), 125},
      {6028, 7, big.data(), 126},
      {6034, 0, &outOfRange, sizeof outOfRange},
      {6034, 0, &belowMaster, sizeof belowMaster},
      {6034, 0, big.data(), 85},
      {6043, 0, big.data(), 3},
      {2005, 0, big.data(), 300},
      {6012, 10001, big.data(), 299},
      {6012, 10001, big.data(), 300},  // its label id field is not the label's
      {6014, 29999, nullptr, 0},
      {6014, 10001, big.data(), 1},
      {6023, 10001, big.data(), 2},
      {6025, 10001, big.data(), 600},
      {6031, 0, &outOfRange.index, 2},
      {6031, 0, big.data(), 3},
      {6045, 2, big.data(), 4},
      {6045, 257, big.data(), 257 * 4},
      {6048, 1000, nullptr, 0},
      {6050, 0xFFFF, big.data(), 125},
      {6053, kDesk, big.data(), 126},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + " parameter " + std::to_string(c.parameter));
    console.Send(c.id, c.parameter, c.payload, c.bytes);
    // A malformed request is met with silence: no record, and no error message either.
    EXPECT_TRUE(console.Run().empty());
  }
  // The store is compared before the random part, because a random request may happen to be well
  // formed and then rightly change it.
  EXPECT_EQ(std::memcmp(config.GetClientOptionsRecord(kDesk).data, before.data(), before.size()), 0);
  EXPECT_EQ(world.Name(-1), "admin");
  EXPECT_EQ(static_cast<const std::uint8_t*>(config.GetFixedGroupMembers(7).data)[0], 0);

  // A fixed seed gives the same sequence in each run, so a failure can be repeated.
  std::mt19937 random(31);
  // 6045 stays out: a valid one would write the filter file.
  const std::uint16_t ids[] = {2001, 2004, 2005, 2006, 2012, 2013, 2014, 2018, 6006, 6009, 6012, 6014, 6015, 6023,
                               6025, 6026, 6028, 6031, 6032, 6034, 6035, 6043, 6048, 6050, 6051, 6053, 6030, 6005,
                               0,    1,    3,    9999};
  std::vector<std::uint8_t> payload;
  for (int i = 0; i < 2000; ++i) {
    // Lengths run from 0 to 699, so empty payloads and ones longer than the records in the table
    // above both occur.
    payload.resize(random() % 700);
    for (auto& b : payload) b = static_cast<std::uint8_t>(random());
    const std::uint16_t id = ids[random() % std::size(ids)];
    // About a third of the parameters may be any 16-bit value; the rest lie from 0 to 7, where
    // they are more likely to name something that exists and get past the range checks.
    const auto parameter = static_cast<std::uint16_t>(random() % 3 == 0 ? random() : random() % 8);
    console.Send(id, parameter, payload.data(), payload.size());
    (void)console.Run();
  }
  // Run has emptied the queue after each random request, so the single reply expected here can
  // only answer this one. Its content is not compared, as the loop may have changed the desk's
  // settings.
  console.Send(MessageId::ADMIN_CLIENT_AUDIO_SETTINGS_REQUEST, kDesk, nullptr, 0);
  const std::vector<QueuedMessage> reply = console.Run();
  ASSERT_EQ(reply.size(), 1u);
  EXPECT_EQ(reply[0].id, Id(MessageId::CONFIGURATION_DATA_AUDIO_SETTINGS));
  EXPECT_FALSE(console.handler->IsCloseRequested());
}

}  // namespace
}  // namespace orun
