// What the administration client prints for a received message: the
// layouts it knows decoded, everything else named and sized, a payload that
// does not fit its message called malformed (never read).
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "common/net/AdministrationMessages.h"
#include "common/records/ClientRecords.h"
#include "common/records/LabelRecord.h"
#include "common/records/RecordFields.h"
#include "tools/admin/AdminMessageText.h"

namespace orun {
namespace {

// Checks the one-line text DescribeAdminMessage builds from a message id, a parameter and raw
// payload bytes. The first test fills wire structures, copies them to bytes with this helper and
// compares each line with an expected beginning, covering both decoded and malformed payloads. The
// second feeds random bytes under mostly known ids and asks only for a non-empty answer. The
// helper copies the object as it lies in memory, so T must be trivially copyable.
template <class T>
std::vector<std::uint8_t> Bytes(const T& value) {
  std::vector<std::uint8_t> bytes(sizeof value);
  std::memcpy(bytes.data(), &value, sizeof value);
  return bytes;
}

TEST(AdminMessageText, DecodesTheLayoutsItKnows) {
  AdminLoginAcceptedPayload accepted{};
  accepted.administratorIndex = -1;
  accepted.privilegeLevel = 1;
  tagLabelInfo label{};
  // The space ends the hex escape, so the name holds the character 0x01. The expected line reads
  // "Desk One", so the text must leave that character out.
  SetWideField(label.selectorName, "Desk\x01 One");
  label.systemType = 1;
  label.systemIndex = 2;
  label.labelIndex = 5;
  tagClientCredentials credentials{};
  SetWideField(credentials.loginName, "std");
  // Copied before the password is set, so the first entry has none and the second does: 2 x 86 =
  // 172 bytes, "entries 2 passwords 1". With parameter 3 the same bytes must be malformed.
  std::vector<std::uint8_t> list = Bytes(credentials);
  SetWideField(credentials.loginPassword, "pw");
  const std::vector<std::uint8_t> withPassword = Bytes(credentials);
  list.insert(list.end(), withPassword.begin(), withPassword.end());
  const std::uint8_t reason = 6;
  std::vector<std::uint8_t> members = {0x74, 0x27, 2, 0};  // party line 10100, two entries
  for (std::uint8_t entry : {2, 1}) {
    // Ten bytes an entry, with the shown value in the third: 4 + 2 x 10 = 24 bytes, printed as 2:1
    // and 1:3.
    const std::uint8_t bytes[10] = {entry, 0, static_cast<std::uint8_t>(entry == 2 ? 1 : 3)};
    members.insert(members.end(), bytes, bytes + 10);
  }
  tagAudioSettings audio{};
  audio.codec = 10;
  audio.encodeSampleRateHz = 48000;
  std::vector<std::uint8_t> bits(125, 0);
  // Bits count from the lowest of each byte: 0x05 gives members 0 and 2, and 0x80 in byte 124
  // gives 124 x 8 + 7 = 999.
  bits[0] = 0x05;
  bits[124] = 0x80;
  struct Case {
    std::uint16_t id;
    std::uint16_t parameter;
    std::vector<std::uint8_t> payload;
    const char* line;
  };
  const Case cases[] = {
      {6001, 0, Bytes(accepted), "6001 ADMIN_LOGIN_ACCEPTED param 0 bytes 20 index -1 level 1 reserved zero"},
      {6003, 0, {reason}, "6003 CLIENT_LOGIN_RESPONSE param 0 bytes 1 reason 6"},
      {6002, 0, {}, "6002 ADMIN_LOGIN_COMPLETE param 0 bytes 0"},
      {2010, 0xFFFF, {}, "2010 CONFIGURATION_DATA_LABEL_LIST_UPDATE param 65535 bytes 0 list start"},
      {2010, 10003, {}, "2010 CONFIGURATION_DATA_LABEL_LIST_UPDATE param 10003 bytes 0 deleted"},
      {2010, 10001, Bytes(label), "2010 CONFIGURATION_DATA_LABEL_LIST_UPDATE param 10001 bytes 300 label \"Desk One\" category 1 index 2 kind 0 number 5"},
      {2009, 2, withPassword, "2009 CONFIGURATION_DATA_CLIENT_CREDENTIALS param 2 bytes 86 name \"std\" password set"},
      {2008, 2, list, "2008 CONFIGURATION_DATA_CLIENT_CREDENTIALS_LIST param 2 bytes 172 entries 2 passwords 1"},
      {2008, 3, list, "2008 CONFIGURATION_DATA_CLIENT_CREDENTIALS_LIST param 3 bytes 172 malformed: "},
      {6001, 0, {1, 2}, "6001 ADMIN_LOGIN_ACCEPTED param 0 bytes 2 malformed: "},
      {6024, 0, members, "6024 ADMIN_PARTY_LINE_MEMBERSHIP_RESPONSE param 0 bytes 24 party line 10100 members 2:1 1:3"},
      {2006, 0, Bytes(audio), "2006 CONFIGURATION_DATA_AUDIO_SETTINGS param 0 bytes 50 codec 10 rate 48000"},
      {6027, 4, bits, "6027 ADMIN_FIXED_GROUP_MEMBERSHIP_RESPONSE param 4 bytes 125 members 0 2 999"},
  };
  for (const Case& c : cases) {
    const std::string line = DescribeAdminMessage(c.id, c.parameter, c.payload.data(), c.payload.size());
    // Only the beginning is compared, so the wording after "malformed: " is free to change.
    EXPECT_EQ(line.substr(0, std::strlen(c.line)), c.line);
  }
}

TEST(AdminMessageText, RandomMessagesNeverCrash) {
  // A fixed seed repeats the same messages on each run, so a failure can be reproduced.
  std::mt19937 random(30);
  const std::uint16_t ids[] = {6001, 6003, 2008, 2009, 2010, 2005, 6002, 9999};
  std::vector<std::uint8_t> payload;
  for (int i = 0; i < 3000; ++i) {
    payload.resize(random() % 400);
    for (auto& b : payload) b = static_cast<std::uint8_t>(random());
    const std::uint16_t id = ids[random() % std::size(ids)];
    const auto parameter = static_cast<std::uint16_t>(random() % 4);
    EXPECT_FALSE(DescribeAdminMessage(id, parameter, payload.data(), payload.size()).empty());
  }
}

}  // namespace
}  // namespace orun
