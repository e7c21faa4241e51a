// The message catalogue: the wire sizes of every message, the payload
// checks, the parsers' rejection of malformed payloads and the builders'
// exact bytes.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "common/net/ControlFrame.h"
#include "common/net/MessageCatalogue.h"
#include "common/net/MessageDispatch.h"
#include "common/net/MessageParsers.h"
#include "common/net/MessageSend.h"

namespace orun {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Widths other than 4 are written as two bytes, and a larger value loses its upper half. The
// caller must make sure the field lies inside b, as nothing here checks it.
void PutField(Bytes& b, std::size_t offset, std::uint32_t bytes, std::uint32_t value) {
  if (bytes == 4) PutLe32(b.data() + offset, value);
  else PutLe16(b.data() + offset, static_cast<std::uint16_t>(value));
}

// A valid payload of each shape, as a sender would build it, with its parameter.
Bytes ValidPayload(const MessageSpec& spec, std::uint16_t& parameter) {
  // Reset first because one shape alone carries its count in the parameter; the others are checked
  // with 0.
  parameter = 0;
  switch (spec.shape) {
    case PayloadShape::Fixed: return Bytes(spec.size1);
    case PayloadShape::EitherSize: return Bytes(spec.size1);
    // The largest size allowed, so that one byte more is already too long.
    case PayloadShape::UpTo: return Bytes(spec.size1);
    case PayloadShape::CountInParameter: parameter = 2; return Bytes(2 * spec.element);
    case PayloadShape::CountField: {
      // The head followed by two elements, with the count field set to 2 to match. Zeroed contents
      // are enough, since the check looks at sizes and counts.
      Bytes b(spec.head + 2 * spec.element);
      PutField(b, spec.fieldOffset, spec.fieldBytes, 2);
      return b;
    }
    case PayloadShape::SizeField: {
      // Five data bytes between head and tail, with the size field naming those five and neither
      // head nor tail.
      Bytes b(spec.head + 5 + spec.tail);
      PutField(b, spec.fieldOffset, spec.fieldBytes, 5);
      return b;
    }
    case PayloadShape::Multiple: return Bytes(2 * spec.element);
    case PayloadShape::Any: return Bytes(3);
  }
  // Reached when the shape is none of the listed values; the empty payload keeps the function
  // defined.
  return {};
}

TEST(MessageCatalogue, AcceptsAValidPayloadOfEveryMessageAndNothingOneByteLongerOrShorter) {
  for (const MessageSpec& spec : kMessageCatalogue) {
    SCOPED_TRACE(spec.name);
    std::uint16_t parameter;
    Bytes payload = ValidPayload(spec, parameter);
    EXPECT_EQ(CheckMessagePayload(spec.id, parameter, payload.data(), payload.size()), PayloadCheck::Ok);
    // This shape has no size rule, so a longer or shorter payload would be accepted too.
    if (spec.shape == PayloadShape::Any) continue;
    Bytes longer = payload;
    longer.push_back(0);
    EXPECT_NE(CheckMessagePayload(spec.id, parameter, longer.data(), longer.size()), PayloadCheck::Ok);
    // An empty payload cannot lose a byte, and for UpTo one byte below the maximum is still valid.
    if (!payload.empty() && spec.shape != PayloadShape::UpTo) {
      payload.pop_back();
      EXPECT_NE(CheckMessagePayload(spec.id, parameter, payload.data(), payload.size()), PayloadCheck::Ok);
    }
  }
}

// The sizes each message has on the wire, written down independently of the list.
TEST(MessageCatalogue, KnowsTheWireSizesOfEveryMessage) {
  struct Row {
    MessageId id;
    std::vector<std::size_t> accepted;
    std::vector<std::size_t> refused;
  };
  // Refused sizes are often ones another message uses. Client options take 100, 250 or 550 bytes
  // and system options 50, 200 or 400, and each refuses sizes of the other, so swapping the two
  // entries would be noticed.
  const Row rows[] = {
      {MessageId::APPLICATION_ID, {8}, {0, 7, 9}},
      {MessageId::APPLICATION_COMPATIBILITY_REQUEST, {8}, {4, 12}},
      {MessageId::APPLICATION_COMPATIBILITY_RESPONSE, {2, 12}, {0, 8, 13}},
      {MessageId::APPLICATION_INFO_REQUEST, {4}, {8}},
      {MessageId::APPLICATION_INFO_RESPONSE, {12}, {8}},
      {MessageId::APPLICATION_COMPONENT_INFO_REQUEST, {8}, {4}},
      {MessageId::APPLICATION_COMPONENT_INFO_RESPONSE, {212}, {210}},
      {MessageId::APPLICATION_COMPONENT_DATA_REQUEST, {8}, {6}},
      {MessageId::CLIENT_LOGIN_REQUEST, {108}, {0, 104, 116}},
      {MessageId::CLIENT_LOGIN_ACCEPTED, {104}, {108}},
      {MessageId::CLIENT_LOGIN_COMPLETE, {0}, {1}},
      {MessageId::CLIENT_STATUS_REPORT, {16, 18, 20, 24, 40, 48}, {0, 17, 22, 32, 56}},
      {MessageId::CLIENT_STATUS_RESPONSE, {16}, {24}},
      {MessageId::CLIENT_LOGIN_REJECTED, {1}, {0, 2}},
      {MessageId::DISABLE_REQUEST, {4}, {2}},
      {MessageId::RELEASE_REMOTE_TALK_REQUEST, {6}, {4}},
      {MessageId::CLIENT_VOICE_ACTIVITY_STATE_CHANGE, {1}, {2}},
      {MessageId::LABEL_VOICE_ACTIVITY_INDICATION, {4}, {3}},
      {MessageId::DIAL_SEQUENCE_REQUEST, {102}, {100}},
      {MessageId::DEVICE_STATUS_INDICATION, {4}, {2}},
      {MessageId::CALLER_ID_INDICATION, {52}, {50}},
      {MessageId::CALLER_ID_CLEAR, {0}, {1}},
      {MessageId::LOGIC_INPUT_STATE_CHANGE, {2}, {1}},
      {MessageId::SELECTOR_STATUS_INDICATION, {12}, {8}},
      {MessageId::DISCONNECT_REQUEST, {0}, {2}},
      {MessageId::CLIENT_AUDIO_SETTINGS, {50}, {48}},
      {MessageId::CONFIGURATION_DATA_CLIENT_OPTIONS, {100, 250, 550}, {0, 200, 400}},
      {MessageId::CONFIGURATION_DATA_SYSTEM_OPTIONS, {50, 200, 400}, {100, 250, 550}},
      {MessageId::CONFIGURATION_DATA_AUDIO_SETTINGS, {50}, {100}},
      {MessageId::CONFIGURATION_DATA_CLIENT_CREDENTIALS, {86}, {84}},
      {MessageId::CONFIGURATION_DATA_LABEL_LIST_FILTERED_REQUEST, {8}, {4}},
      {MessageId::CONFIGURATION_DATA_LABEL_LIST_COMPLETE, {0}, {2}},
      {MessageId::CONFIGURATION_DATA_USER_INTERFACE_SETTINGS, {200}, {100}},
      {MessageId::CLIENT_CONNECTION_STATE_CHANGE, {25, 125}, {0, 124}},
      {MessageId::CLIENT_DISABLE_STATE_CHANGE, {25}, {125}},
      {MessageId::CLIENT_RESTORE_TALK_STATE, {38, 2500}, {37, 125}},
      {MessageId::CLIENT_RESTORE_LISTEN_STATE, {38, 2500}, {2501}},
      {MessageId::CLIENT_RESTORE_TALK_SELECTOR, {2}, {4}},
      {MessageId::CLIENT_RESTORE_LISTEN_SELECTOR, {2}, {4}},
      {MessageId::DESKSET_CALL_NOTIFICATION_ON, {2}, {4}},
      {MessageId::DESKSET_CALL_NOTIFICATION_OFF, {2}, {4}},
      {MessageId::DESKSET_TALK_ON, {2, 4}, {0, 3, 6}},
      {MessageId::DESKSET_LISTEN_OFF, {2, 4}, {1}},
      {MessageId::CLIENT_USER_INTERFACE_FILE_REQUEST, {42}, {44}},
      {MessageId::DESKSET_SELECTOR_VOLUME_GAIN, {4}, {2}},
      {MessageId::DESKSET_SOUND_RESOURCE_REQUEST, {0}, {2}},
      {MessageId::CLIENT_LOW_BATTERY_ALERT, {0}, {1}},
      {MessageId::ADMIN_PARTY_LINE_MEMBERSHIP_REQUEST, {0}, {2}},
      {MessageId::KEEP_ALIVE, {0}, {4}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(MessageName(Id(row.id)));
    // Payloads are zero-filled and the parameter is 0, so the length decides the verdict. The
    // refused ones must give WrongSize exactly, not some other failure.
    for (std::size_t n : row.accepted) {
      const Bytes payload(n);
      EXPECT_EQ(CheckMessagePayload(Id(row.id), 0, payload.data(), n), PayloadCheck::Ok) << n;
    }
    for (std::size_t n : row.refused) {
      const Bytes payload(n);
      EXPECT_EQ(CheckMessagePayload(Id(row.id), 0, payload.data(), n), PayloadCheck::WrongSize) << n;
    }
  }
}

TEST(MessageCatalogue, NamesEveryMessageOnce) {
  std::set<std::uint16_t> ids;
  std::set<std::string> names;
  for (const MessageSpec& spec : kMessageCatalogue) {
    // insert reports false in second when the value is already there, which exposes a duplicate
    // id, and likewise a duplicate name below.
    EXPECT_TRUE(ids.insert(spec.id).second) << spec.id;
    EXPECT_TRUE(names.insert(spec.name).second) << spec.name;
  }
  EXPECT_STREQ(MessageName(5008), "DESKSET_SOUND_RESOURCE_RESPONSE");
  EXPECT_STREQ(MessageName(2), "APPLICATION_COMPATIBILITY_RESPONSE");
  EXPECT_STREQ(MessageName(2002), "UNKNOWN");  // ids 2002, 2007, 2015 are not used
  // An unused id is reported as unknown even though an empty payload would have a valid size for
  // some messages.
  EXPECT_EQ(CheckMessagePayload(2007, 0, nullptr, 0), PayloadCheck::UnknownId);
}

TEST(MessageCatalogue, LoginPasswordIsFortyBytesAndNeverReachesTheClock) {
  LoginRequestPayload request{};
  // Set before the password is copied, with eight different bytes, so a copy running past the
  // password would change the value in a visible way.
  request.clientTimeSeconds = 0x0102030405060708;
  std::uint8_t enciphered[sizeof request.password];
  std::memset(enciphered, 0xEE, sizeof enciphered);
  static_assert(sizeof request.password == 40);
  std::memcpy(request.password, enciphered, sizeof request.password);
  // EXPECT_EQ takes its arguments by reference, which is not possible for a misaligned packed
  // field, so the value goes through a local.
  const std::int64_t clock = request.clientTimeSeconds;  // a copy: the field sits at an odd offset
  EXPECT_EQ(clock, 0x0102030405060708);
  // The clock follows the 40 password bytes directly, with no padding between, so a 41st byte
  // would land in it.
  EXPECT_EQ(offsetof(LoginRequestPayload, clientTimeSeconds), offsetof(LoginRequestPayload, password) + 40);
}

TEST(MessageBuilders, SoundResourceResponseCarriesSizeAt104DataAt110AndTwoZeroBytesAfter) {
  const std::u16string name = u"Chime.wav";
  const Bytes data = {1, 2, 3, 4, 5, 6, 7};
  const BuiltPayload built = BuildSoundResourceResponse(name.data(), name.size(), data.data(), 7);
  ASSERT_TRUE(built.bytes);
  // 112 bytes surround the data: 104 for the name, 4 for the size, 2 zero bytes before the data
  // and 2 after it.
  ASSERT_EQ(built.length, 7u + 112);
  const std::uint8_t* p = built.bytes.get();
  EXPECT_EQ(std::memcmp(p, name.data(), name.size() * 2), 0);
  // The nine characters take bytes 0 to 17, and the rest of the name field must be zero. The
  // parsed name below is read up to its first zero, so leftovers here would lengthen it.
  for (std::size_t i = name.size() * 2; i < 104; ++i) EXPECT_EQ(p[i], 0) << i;
  EXPECT_EQ(GetLe32(p + 104), 7u);
  EXPECT_EQ(p[108], 0);
  EXPECT_EQ(p[109], 0);
  EXPECT_EQ(Bytes(p + 110, p + 117), data);
  EXPECT_EQ(p[117], 0);
  EXPECT_EQ(p[118], 0);

  FileTransferView view;
  // Parsing the built bytes shows that builder and parser agree on the offsets, and that the
  // length equals the size field plus 112.
  ASSERT_EQ(ParseSoundResourceResponse(p, built.length, view), PayloadCheck::Ok);
  EXPECT_EQ(view.bytes, 7u);
  EXPECT_EQ(Bytes(view.data, view.data + view.bytes), data);
  EXPECT_EQ(std::u16string(view.fileName), name);
}

TEST(MessageBuilders, UserInterfaceFileResponseForAMissingFileIs48Bytes) {
  const std::u16string name = u"Missing.png";
  // A null pointer is allowed because the size is 0; the same builder refuses null with size 5 in
  // the next test.
  const BuiltPayload built = BuildUserInterfaceFileResponse(name.data(), name.size(), nullptr, 0);
  ASSERT_EQ(built.length, 48u);
  // The size field is the last four bytes of the 48, so a missing file is told apart by a size of
  // 0 and not by a shorter payload.
  EXPECT_EQ(GetLe32(built.bytes.get() + 44), 0u);
  FileTransferView view;
  ASSERT_EQ(ParseUserInterfaceFileResponse(built.bytes.get(), built.length, view), PayloadCheck::Ok);
  EXPECT_EQ(view.bytes, 0u);
}

TEST(MessageBuilders, RefusesWhatTheMessageCannotCarry) {
  // One byte over the largest transfer. It is really allocated, so a builder that failed to refuse
  // would read valid memory and the expectation would fail instead of the process. It is also long
  // enough for the component block below.
  const Bytes big(kMaxFileTransferBytes + 1);
  EXPECT_FALSE(BuildSoundResourceResponse(u"x", 1, big.data(), kMaxFileTransferBytes + 1).bytes);
  EXPECT_FALSE(BuildUserInterfaceFileResponse(u"x", 1, nullptr, 5).bytes);
  tagSelectorVolumeGains gains{};
  gains.count = 21;
  EXPECT_FALSE(BuildSelectorVolumeGains(gains).bytes);
  // Three entries are announced but the pointer is null. As in the other cases, refusal shows as a
  // result without bytes.
  EXPECT_FALSE(BuildPartyLineMembership(10001, nullptr, 3).bytes);
  EXPECT_FALSE(BuildComponentDataResponse(0, big.data(), kMaxUpdateBlockBytes + 1).bytes);
}

TEST(MessageBuilders, PartyLineEntriesHaveTheirReservedBytesZeroed) {
  PartyLineMemberEntry entries[2];
  // Fills the reserved bytes with a value that must not reach the wire, so the test fails if the
  // builder copies the entries as they are.
  std::memset(entries, 0xCC, sizeof entries);
  entries[0].clientIndex = 7;
  entries[0].selectorType = 3;
  entries[1].clientIndex = 9;
  entries[1].selectorType = 1;
  const BuiltPayload built = BuildPartyLineMembership(10005, entries, 2);
  ASSERT_EQ(built.length, 24u);
  // A head of 4 bytes and two entries of 10. 10005 is 0x2715, stored as 15 27, then the count 2;
  // each entry has its index, its type and six zero bytes.
  const Bytes expected = {0x15, 0x27, 2, 0, 7, 0, 3, 0, 0, 0, 0, 0, 0, 0, 9, 0, 1, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(Bytes(built.bytes.get(), built.bytes.get() + 24), expected);
}

TEST(MessageSend, QueuesTypedPayloadsAndChecksBuiltOnes) {
  CMessageFifo queue(kHandlerQueueCapacity);
  queue.Enable();
  LabelIdPayload label{};
  label.labelId = 10042;
  ASSERT_TRUE(QueueMessage<MessageId::CLIENT_RESTORE_TALK_SELECTOR>(queue, 0, label));
  ASSERT_TRUE(QueueEmptyMessage<MessageId::CLIENT_LOGIN_COMPLETE>(queue, 0));
  // A sound response is no user-interface file response.
  EXPECT_FALSE(QueueBuilt(queue, MessageId::CLIENT_USER_INTERFACE_FILE_RESPONSE, 0,
                          BuildSoundResourceResponse(u"a", 1, nullptr, 0)));
  EXPECT_TRUE(QueueBuilt(queue, MessageId::DESKSET_SOUND_RESOURCE_RESPONSE, 3,
                         BuildSoundResourceResponse(u"a", 1, nullptr, 0)));
  std::uint8_t wire[512];
  const int used = queue.DrainFrames(FrameForm::Framed, wire, sizeof wire, 0);
  // Framing adds 20 bytes to each payload: 2 for the label, none for the login message and 112 for
  // the sound response. The refused message adds nothing to the sum.
  ASSERT_EQ(used, 22 + 20 + 132);
  // In a framed message the id is at byte 12, the parameter at 14 and the payload at 16. The three
  // frames start at 0, 22 and 42, in the order they were queued.
  EXPECT_EQ(GetLe16(wire + 12), 3005);
  EXPECT_EQ(GetLe16(wire + 16), 10042);
  EXPECT_EQ(GetLe16(wire + 22 + 12), 1002);
  EXPECT_EQ(GetLe16(wire + 42 + 12), 5008);
  EXPECT_EQ(GetLe16(wire + 42 + 14), 3);
}

// Malformed payloads, parser by parser: each is refused and leaves its output alone.
TEST(MessageParsers, RefuseMalformedPayloads) {
  // Each row holds its parser call as a function without arguments, because the parsers take
  // different outputs. Nothing is parsed until the loop at the end calls it.
  struct Row {
    const char* what;
    PayloadCheck expected;
    std::function<PayloadCheck()> parse;
  };
  // Makes a zeroed payload of the given size with a single field set, so the size and the claim in
  // the field can be chosen apart from each other.
  auto withField = [](std::size_t size, std::size_t offset, std::uint32_t bytes, std::uint32_t value) {
    Bytes b(size);
    PutField(b, offset, bytes, value);
    return b;
  };
  static Bytes keep;  // payloads outlive the lambdas
  StatusReportPayload report{};
  CompatibilityAnswer answer;
  // A value no payload here contains, so a parser that writes before it has finished checking is
  // noticed afterwards. The pointers and counts below start at null or 0 for the same purpose.
  std::uint16_t label = 0xBEEF;
  std::uint32_t words[kMaxDebugFilterWords];
  std::uint16_t count = 0;
  FileTransferView view;
  ApplicationComponentDataHead head{};
  const std::uint8_t* data = nullptr;
  PartyLineMembershipHead plHead{};
  const PartyLineMemberEntry* entries = nullptr;
  tagSelectorVolumeGains gains{};
  static tagSelectorAssignments assignments{};
  LabelListUpdate update;
  static tagLabelInfo labelRecord{};
  const tagClientCredentials* credentials = nullptr;
  const tagSystemListItem* systems = nullptr;
  static tagClientOptions options{};
  static tagSystemOptions systemOptions{};
  LoginRequestPayload login{};

  const Bytes sound = withField(112 + 10, 104, 4, 11);              // claims one byte more than it has
  // The claim is above the limit and the data is missing as well. CountTooLarge is expected, so
  // the limit must be tested before the length is compared.
  const Bytes soundHuge = withField(112, 104, 4, kMaxFileTransferBytes + 1);
  // One byte more than announced: 3 data bytes against a size of 2. Surplus bytes are refused just
  // as missing ones are.
  const Bytes file = withField(48 + 3, 44, 4, 2);
  const Bytes block = withField(4 + 10, 2, 2, 11);
  const Bytes blockHuge = withField(4, 2, 2, kMaxUpdateBlockBytes + 1);
  // Two entries of 10 bytes are present and the count says 3.
  const Bytes party = withField(4 + 20, 2, 2, 3);
  const Bytes partyHuge = withField(4, 2, 2, 0xFFFF);
  // The length agrees with 21 gains, so the count itself is the sole reason to refuse this one.
  const Bytes gainsTooMany = withField(2 + 21 * 4, 0, 2, 21);
  const Bytes gainsShort = withField(2 + 4, 0, 2, 2);
  // The count is a signed 16-bit field, where 0xFFFF reads as -1. It must be refused as too large
  // and not slip under an upper limit as a negative number.
  const Bytes selectorsNegative = withField(28, 24, 2, 0xFFFF);     // count -1
  const Bytes selectorsShort = withField(28 + 10, 24, 2, 2);
  // 86 * 3 is room for three credential records, against which the row below claims four through
  // its parameter.
  const Bytes zeros300(300), zeros86(86 * 3), zeros100(100), zeros12(12), zeros5(5), zeros7(7), zeros90(90);

  // The expected verdicts fix the order of the checks: with a count above its limit the answer is
  // CountTooLarge even when the length is wrong too, as for 257 filter words in 12 bytes. For
  // label lists, parameter 0xFFFF goes with an empty payload and a label id with a full record, so
  // each mixture is refused. The last row has a valid length of 24 but no data.
  const Row rows[] = {
      {"compatibility answer of 8 bytes", PayloadCheck::WrongSize,
       [&] { return ParseCompatibilityResponse(zeros12.data(), 8, answer); }},
      {"talk request of 3 bytes", PayloadCheck::WrongSize,
       [&] { return ParseTalkListenRequest(MessageId::DESKSET_TALK_ON, zeros5.data(), 3, label); }},
      {"talk parser given another message", PayloadCheck::UnknownId,
       [&] { return ParseTalkListenRequest(MessageId::DESKSET_CALL_NOTIFICATION_ON, zeros5.data(), 4, label); }},
      {"status report of 23 bytes", PayloadCheck::WrongSize,
       [&] { return ParseStatusReport(zeros90.data(), 23, report); }},
      {"debug filter longer than its count", PayloadCheck::CountMismatch,
       [&] { return ParseDebugFilter(1, zeros12.data(), 8, words, count); }},
      {"debug filter count above 256", PayloadCheck::CountTooLarge,
       [&] { return ParseDebugFilter(257, zeros12.data(), 12, words, count); }},
      {"sound response shorter than its size", PayloadCheck::CountMismatch,
       [&] { return ParseSoundResourceResponse(sound.data(), sound.size(), view); }},
      {"sound response above 80,000 bytes", PayloadCheck::CountTooLarge,
       [&] { return ParseSoundResourceResponse(soundHuge.data(), soundHuge.size(), view); }},
      {"sound response shorter than its head", PayloadCheck::WrongSize,
       [&] { return ParseSoundResourceResponse(zeros100.data(), 100, view); }},
      {"file response longer than its size", PayloadCheck::CountMismatch,
       [&] { return ParseUserInterfaceFileResponse(file.data(), file.size(), view); }},
      {"update block shorter than its length", PayloadCheck::CountMismatch,
       [&] { return ParseComponentDataResponse(block.data(), block.size(), head, data); }},
      {"update block above 16,350 bytes", PayloadCheck::CountTooLarge,
       [&] { return ParseComponentDataResponse(blockHuge.data(), blockHuge.size(), head, data); }},
      {"party line count beyond its entries", PayloadCheck::CountMismatch,
       [&] { return ParsePartyLineMembership(MessageId::ADMIN_PARTY_LINE_MEMBERSHIP_UPDATE, party.data(), party.size(),
                                             plHead, entries); }},
      {"party line count 65,535", PayloadCheck::CountTooLarge,
       [&] { return ParsePartyLineMembership(MessageId::ADMIN_PARTY_LINE_MEMBERSHIP_RESPONSE, partyHuge.data(),
                                             partyHuge.size(), plHead, entries); }},
      {"party line head cut short", PayloadCheck::WrongSize,
       [&] { return ParsePartyLineMembership(MessageId::ADMIN_PARTY_LINE_MEMBERSHIP_RESPONSE, partyHuge.data(), 3,
                                             plHead, entries); }},
      {"21 volume gains", PayloadCheck::CountTooLarge,
       [&] { return ParseSelectorVolumeGains(gainsTooMany.data(), gainsTooMany.size(), gains); }},
      {"volume gains short of their count", PayloadCheck::CountMismatch,
       [&] { return ParseSelectorVolumeGains(gainsShort.data(), gainsShort.size(), gains); }},
      {"selector count -1", PayloadCheck::CountTooLarge,
       [&] { return ParseSelectorAssignments(MessageId::CONFIGURATION_DATA_SELECTOR_ASSIGNMENTS,
                                             selectorsNegative.data(), selectorsNegative.size(), assignments); }},
      {"selectors short of their count", PayloadCheck::CountMismatch,
       [&] { return ParseSelectorAssignments(MessageId::CONFIGURATION_DATA_DEFAULT_SELECTOR_ASSIGNMENTS,
                                             selectorsShort.data(), selectorsShort.size(), assignments); }},
      {"selector head cut short", PayloadCheck::WrongSize,
       [&] { return ParseSelectorAssignments(MessageId::CONFIGURATION_DATA_SELECTOR_ASSIGNMENTS,
                                             selectorsShort.data(), 20, assignments); }},
      {"label record with the list-start parameter", PayloadCheck::WrongSize,
       [&] { return ParseLabelListUpdate(0xFFFF, zeros300.data(), 300, update, labelRecord); }},
      {"empty label update for a label id", PayloadCheck::WrongSize,
       [&] { return ParseLabelListUpdate(10001, nullptr, 0, update, labelRecord); }},
      {"label record of 299 bytes", PayloadCheck::WrongSize,
       [&] { return ParseLabelListUpdate(10001, zeros300.data(), 299, update, labelRecord); }},
      {"credentials list count beyond its records", PayloadCheck::CountMismatch,
       [&] { return ParseCredentialsList(4, zeros86.data(), zeros86.size(), credentials); }},
      {"system list above 96 records", PayloadCheck::CountTooLarge,
       [&] { return ParseSystemList(97, zeros100.data(), 100, systems); }},
      {"client options of 300 bytes", PayloadCheck::WrongSize,
       [&] { return ParseClientOptions(MessageId::CONFIGURATION_DATA_CLIENT_OPTIONS, zeros300.data(), 300, options); }},
      {"system options of 300 bytes", PayloadCheck::WrongSize,
       [&] { return ParseSystemOptions(zeros300.data(), 300, systemOptions); }},
      {"login request of 107 bytes", PayloadCheck::WrongSize,
       [&] { return ReadFixedPayload(MessageId::CLIENT_LOGIN_REQUEST, 0, zeros300.data(), 107, login); }},
      {"a payload pointer missing", PayloadCheck::WrongSize,
       [&] { return ParseStatusReport(nullptr, 24, report); }},
  };
  for (const Row& row : rows) EXPECT_EQ(row.parse(), row.expected) << row.what;
  // Nothing was written on the way.
  EXPECT_EQ(label, 0xBEEF);
  // The rows share these outputs, so one look after the loop covers each row that was given them.
  EXPECT_EQ(count, 0);
  EXPECT_EQ(view.data, nullptr);
  EXPECT_EQ(entries, nullptr);
  EXPECT_EQ(credentials, nullptr);
  EXPECT_EQ(gains.count, 0);
}

TEST(MessageParsers, ReadTheShortAndLongFormsAlike) {
  // 0x11, 0x27 is 0x2711 = 10001 in little-endian order. The long form has two more bytes, which
  // do not change the label.
  const Bytes shortTalk = {0x11, 0x27};
  const Bytes longTalk = {0x11, 0x27, 0, 0};
  std::uint16_t a = 0, b = 0;
  ASSERT_EQ(ParseTalkListenRequest(MessageId::DESKSET_LISTEN_ON, shortTalk.data(), 2, a), PayloadCheck::Ok);
  ASSERT_EQ(ParseTalkListenRequest(MessageId::DESKSET_LISTEN_ON, longTalk.data(), 4, b), PayloadCheck::Ok);
  EXPECT_EQ(a, 10001);
  EXPECT_EQ(b, 10001);

  Bytes report16(16, 0);
  report16[0] = 9;
  StatusReportPayload report;
  // Filled with ones so that fields beyond the 16 bytes received must be cleared by the parser;
  // batteryLevel would otherwise keep its old bits.
  std::memset(&report, 0xFF, sizeof report);
  ASSERT_EQ(ParseStatusReport(report16.data(), 16, report), PayloadCheck::Ok);
  EXPECT_EQ(report.packetsReceived, 9u);
  EXPECT_EQ(report.batteryLevel, 0);  // not in a 16-byte report

  // The two-byte form has just the flags, so hasIdentity must be false and the identity is not to
  // be used.
  const Bytes oldAnswer = {1, 1};
  CompatibilityAnswer answer;
  ASSERT_EQ(ParseCompatibilityResponse(oldAnswer.data(), 2, answer), PayloadCheck::Ok);
  EXPECT_FALSE(answer.hasIdentity);
  EXPECT_TRUE(answer.compatible);
  EXPECT_TRUE(answer.updateAvailable);

  LabelListUpdate update;
  tagLabelInfo record{};
  // A null payload of length 0 is valid here: the parameter 0xFFFF by itself marks the start of a
  // list.
  ASSERT_EQ(ParseLabelListUpdate(0xFFFF, nullptr, 0, update, record), PayloadCheck::Ok);
  EXPECT_TRUE(update.isListStart);
}

// Random payloads for every message and parser: a clean verdict, never a
// read outside the payload (the sanitizer builds catch those).
TEST(MessageParsers, SurviveRandomPayloads) {
  // A new seed each run, printed and added to the trace, so that a failing run can be repeated
  // with it.
  const unsigned seed = std::random_device{}();
  std::printf("MessageParsers random payloads: SEED=%u\n", seed);
  SCOPED_TRACE("SEED=" + std::to_string(seed));
  std::mt19937 random(seed);
  constexpr int kRounds = 20000;
  Bytes payload;
  static tagSelectorAssignments assignments;
  static tagLabelInfo labelRecord;
  static tagClientOptions options;
  static tagSystemOptions systemOptions;
  for (int round = 0; round < kRounds; ++round) {
    const MessageSpec& spec = kMessageCatalogue[random() % std::size(kMessageCatalogue)];
    // Three draws in four stay below 130 bytes, where many of the fixed sizes lie; the rest reach
    // up to 2999 for the longer messages.
    const std::size_t length = random() % 4 == 0 ? random() % 3000 : random() % 130;
    payload.resize(length);
    for (auto& byte : payload) byte = static_cast<std::uint8_t>(random());
    // Now and then a count or size field that fits the length.
    if (spec.fieldBytes != 0 && length >= spec.fieldOffset + spec.fieldBytes && random() % 2 == 0) {
      // With elements, the field gets the number of whole elements after the head: head 4, element
      // 10 and length 27 give 2, leaving 3 bytes that must still be refused. Without elements it
      // gets what lies between head and tail; if the payload is shorter than both, the unsigned
      // subtraction wraps and simply yields another false claim.
      const std::uint32_t fitting = spec.element != 0 && length >= spec.head
                                        ? static_cast<std::uint32_t>((length - spec.head) / spec.element)
                                        : static_cast<std::uint32_t>(length - spec.head - spec.tail);
      PutField(payload, spec.fieldOffset, spec.fieldBytes, fitting);
    }
    // Two in three parameters are below 100 so that they can serve as believable counts; the
    // others take any 16-bit value.
    const auto parameter = static_cast<std::uint16_t>(random() % 3 == 0 ? random() : random() % 100);
    const std::uint8_t* p = payload.data();
    const PayloadCheck check = CheckMessagePayload(spec.id, parameter, p, length);
    if (check == PayloadCheck::Ok && spec.shape == PayloadShape::Fixed) {
      ASSERT_EQ(length, spec.size1);
    }

    const auto id = static_cast<MessageId>(spec.id);
    // These outputs start without values on purpose, so they may be read only after a parser has
    // returned Ok.
    std::uint16_t label;
    StatusReportPayload report;
    CompatibilityAnswer answer;
    std::uint32_t words[kMaxDebugFilterWords];
    std::uint16_t count;
    FileTransferView view;
    ApplicationComponentDataHead head;
    const std::uint8_t* data;
    PartyLineMembershipHead plHead;
    const PartyLineMemberEntry* entries;
    tagSelectorVolumeGains gains;
    LabelListUpdate update;
    const tagClientCredentials* credentials;
    const tagSystemListItem* systems;
    (void)ParseTalkListenRequest(id, p, length, label);
    (void)ParseStatusReport(p, length, report);
    (void)ParseCompatibilityResponse(p, length, answer);
    (void)ParseDebugFilter(parameter, p, length, words, count);
    // Each payload goes to every parser below, whichever message it was made for. When one accepts
    // it, the announced size plus the fixed bytes, 112 here, must equal the length.
    if (ParseSoundResourceResponse(p, length, view) == PayloadCheck::Ok) {
      ASSERT_EQ(view.bytes + 112, length);
    }
    if (ParseUserInterfaceFileResponse(p, length, view) == PayloadCheck::Ok) {
      ASSERT_EQ(view.bytes + 48, length);
    }
    if (ParseComponentDataResponse(p, length, head, data) == PayloadCheck::Ok) {
      // The head takes 4 bytes, and the data must fill the remainder exactly.
      ASSERT_EQ(head.dataBytes + 4u, length);
    }
    if (ParsePartyLineMembership(id, p, length, plHead, entries) == PayloadCheck::Ok) {
      // An accepted count can be trusted to walk the entries: 4 bytes of head and 10 for each must
      // come to the full length.
      ASSERT_EQ(4u + plHead.count * 10u, length);
    }
    (void)ParseSelectorVolumeGains(p, length, gains);
    (void)ParseSelectorAssignments(id, p, length, assignments);
    (void)ParseLabelListUpdate(parameter, p, length, update, labelRecord);
    (void)ParseCredentialsList(parameter, p, length, credentials);
    (void)ParseSystemList(parameter, p, length, systems);
    (void)ParseClientOptions(id, p, length, options);
    (void)ParseSystemOptions(p, length, systemOptions);
  }
}

}  // namespace
}  // namespace orun

namespace orun {
namespace {

// A handler for the dispatcher, which calls On with the message id as a template argument.
// Messages without their own specialisation fall to the general version and count as others.
struct CTalkCounter {
  template <MessageId kId>
  void On(std::uint16_t, const std::uint8_t*, std::size_t) {
    ++others;
  }
  int talks = 0;
  int others = 0;
  std::uint16_t lastParameter = 0;
};
// The specialisation must stand outside the class and before the first DispatchMessage call,
// because a member template may not be specialised after it has been instantiated for the same id.
template <>
void CTalkCounter::On<MessageId::DESKSET_TALK_ON>(std::uint16_t parameter, const std::uint8_t*, std::size_t) {
  ++talks;
  lastParameter = parameter;
}

TEST(MessageDispatch, HandsOnlyValidPayloadsToTheMessagesHandler) {
  CTalkCounter counter;
  const Bytes talk = {0x11, 0x27, 0, 0};
  EXPECT_EQ(DispatchMessage(counter, 5000, 7, talk.data(), 4), DispatchResult::Dispatched);
  // The same message one byte shorter fits neither the 2-byte nor the 4-byte form, so it is
  // refused and the handler is not called.
  EXPECT_EQ(DispatchMessage(counter, 5000, 7, talk.data(), 3), DispatchResult::Rejected);
  EXPECT_EQ(DispatchMessage(counter, 5001, 0, talk.data(), 2), DispatchResult::Dispatched);
  EXPECT_EQ(DispatchMessage(counter, 2002, 0, nullptr, 0), DispatchResult::UnknownId);
  // Starts as Ok so that the WrongSize found afterwards must have been written by the dispatcher.
  // The argument is optional, as the calls above show.
  PayloadCheck check = PayloadCheck::Ok;
  EXPECT_EQ(DispatchMessage(counter, 1000, 0, talk.data(), 4, &check), DispatchResult::Rejected);
  EXPECT_EQ(check, PayloadCheck::WrongSize);
  // Of the five calls two reached the handler: the full talk request, whose parameter 7 was kept,
  // and 5001, which went to the general version. The two rejected ones and the unknown id left the
  // counters alone.
  EXPECT_EQ(counter.talks, 1);
  EXPECT_EQ(counter.lastParameter, 7);
  EXPECT_EQ(counter.others, 1);
}

}  // namespace
}  // namespace orun
