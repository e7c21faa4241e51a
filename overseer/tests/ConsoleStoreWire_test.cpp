// The console store fed from the wire: every message the server link hands
// it goes through ApplyStoreMessage, as in the program. Values it must
// refuse change nothing; counts larger than their bytes are cut to what
// arrived; random input never breaks the tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iterator>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "common/net/MessageCatalogue.h"
#include "common/records/ClientRecords.h"
#include "overseer/ConsoleStoreMessages.h"
#include "overseer/tests/ConsoleStoreSupport.h"

namespace orun {
namespace {

using test::LabelRecord;
using Bytes = std::vector<std::uint8_t>;

// An array counts as one record here, because Record then becomes the array type and sizeof covers
// all its elements: six credentials give 516 bytes. A smaller size keeps just the leading bytes,
// which is how the tests make cut-off records; a larger one would read past the record.
template <typename Record>
Bytes BytesOf(const Record& record, std::size_t size = sizeof(Record)) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(&record);
  return Bytes(p, p + size);
}

// The meaning of parameter depends on the message: a label id, a client index or a count. It is
// cast to 16 bits, so the keys -1 and -2 travel as 0xFFFF and 0xFFFE.
StoreMessageResult Apply(CConsoleStore& store, MessageId id, int parameter, const Bytes& payload) {
  return ApplyStoreMessage(store, Id(id), static_cast<std::uint16_t>(parameter), payload.data(), payload.size());
}

void Append(std::string& out, const void* data, std::size_t size) {
  out.append(static_cast<const char*>(data), size);
}

// Everything the store holds, as bytes, to see that a refusal wrote nothing.
std::string Snapshot(CConsoleStore& store) {
  std::string out;
  std::size_t size = 0;
  Append(out, &store.SystemOptions(), sizeof(tagSystemOptions));
  Append(out, &store.UserInterfaceSettings(), sizeof(tagUserInterfaceSettings));
  for (int key : {-2, -1, 0, 5, 999}) {
    // The whole record is copied, not just the size the store reports, so a stray write behind the
    // reported part shows too. A key without a record gives null and is skipped.
    if (const tagClientOptions* o = store.GetClientOptionsRecord(key, size)) Append(out, o, sizeof *o);
    if (const tagAudioSettings* a = store.GetAudioSettingsRecord(key, size)) Append(out, a, sizeof *a);
    if (const tagSelectorAssignments* b = store.GetSelectorBlock(key, size)) Append(out, b, sizeof *b);
  }
  // All slots are taken, at 86 bytes each, and not just those within the credentials count, so a
  // write to a slot the count doesn't cover is caught as well.
  for (int index = -1; index < kMaxClients; ++index) Append(out, store.GetClientCredentials(index), 86);
  const int counts[] = {store.GetCredentialsCount(), store.RecordCount(), store.SystemListCount(), store.NextLabelId(),
                        store.LocalKindCount(0), store.LocalKindCount(1), store.LocalKindCount(2)};
  Append(out, counts, sizeof counts);
  Append(out, store.Records(), static_cast<std::size_t>(store.RecordCount()) * sizeof(tagLabelInfo));
  Append(out, store.SystemListRecords(), static_cast<std::size_t>(store.SystemListCount()) * sizeof(tagSystemListItem));
  for (std::int16_t key = -1; store.GetNextLabel(key) != kNoLabel;) Append(out, &key, sizeof key);
  return out;
}

// A store holding a little of everything, as after a login.
std::unique_ptr<CConsoleStore> FilledStore() {
  auto store = test::NewStore();
  // The refusal cases lean on these ids: 10003 is the known label they try to move, while 10010,
  // 10011 and 10099 must stay unknown here.
  const tagLabelInfo labels[] = {test::Named(LabelRecord(10001, 0, 0, 0, 0, 10), "One"), LabelRecord(10002, 0, 0, 1, 0),
                                 LabelRecord(10003, 1, 2, 3, 4)};
  for (const tagLabelInfo& r : labels) {
    Apply(*store, MessageId::CONFIGURATION_DATA_LABEL_LIST_UPDATE, r.labelId, BytesOf(r));
  }
  tagClientCredentials one{0, {}, {}};
  SetWideField(one.loginName, "one");
  Apply(*store, MessageId::CONFIGURATION_DATA_CLIENT_CREDENTIALS_LIST, 1, BytesOf(one));
  tagSystemListItem system{};
  SetWideField(system.name, "Here");
  Apply(*store, MessageId::CONFIGURATION_DATA_SYSTEM_LIST, 1, BytesOf(system));
  return store;
}

// The count and the size are set separately so that they can contradict each other: a count of 5
// with 28 + 40 bytes announces more entries than follow the 28-byte header. The size must not
// exceed the block, since BytesOf reads that many bytes from it.
Bytes SelectorBlock(std::int16_t count, std::size_t size) {
  tagSelectorAssignments block;
  std::memset(&block, 0, sizeof block);
  block.selectorCount = count;
  return BytesOf(block, size);
}

struct BadInput {
  const char* what;
  MessageId id;
  int parameter;
  Bytes payload;
};

TEST(ConsoleStoreWire, RefusedValuesChangeNothing) {
  // Valid in itself, so the cases that use it fail for one reason each: sent under parameter 10011
  // the ids disagree, and cut to 7 bytes the record is too short.
  const tagLabelInfo label = LabelRecord(10010, 0, 0, 0, 5, 10);
  const std::vector<BadInput> cases = {
      {"system options of 401 bytes", MessageId::CONFIGURATION_DATA_SYSTEM_OPTIONS, 0, Bytes(401, 1)},
      {"user-interface settings of 201 bytes", MessageId::CONFIGURATION_DATA_USER_INTERFACE_SETTINGS, 0, Bytes(201, 1)},
      {"client options of client 1000", MessageId::CONFIGURATION_DATA_CLIENT_OPTIONS, 1000, Bytes(250, 1)},
      {"client options for key 0xFFFD", MessageId::CONFIGURATION_DATA_CLIENT_OPTIONS, 0xFFFD, Bytes(250, 1)},
      {"client options of 551 bytes", MessageId::CONFIGURATION_DATA_CLIENT_OPTIONS, 0, Bytes(551, 1)},
      {"audio settings of client 1000", MessageId::CONFIGURATION_DATA_AUDIO_SETTINGS, 1000, Bytes(50, 1)},
      {"audio settings for the SIP key", MessageId::CONFIGURATION_DATA_AUDIO_SETTINGS, 0xFFFE, Bytes(50, 1)},
      {"audio settings of 51 bytes", MessageId::CONFIGURATION_DATA_AUDIO_SETTINGS, 0, Bytes(51, 1)},
      {"a selector block without its header", MessageId::CONFIGURATION_DATA_SELECTOR_ASSIGNMENTS, 0, Bytes(27, 0)},
      {"a selector block of 1,101 entries", MessageId::CONFIGURATION_DATA_SELECTOR_ASSIGNMENTS, 0,
       SelectorBlock(1101, sizeof(tagSelectorAssignments))},
      {"a selector block with a negative count", MessageId::CONFIGURATION_DATA_SELECTOR_ASSIGNMENTS, 0xFFFF,
       SelectorBlock(-1, 28)},
      {"a selector block short of its entries", MessageId::CONFIGURATION_DATA_SELECTOR_ASSIGNMENTS, 0,
       SelectorBlock(5, 28 + 40)},
      {"a selector block of client 1000", MessageId::CONFIGURATION_DATA_SELECTOR_ASSIGNMENTS, 1000,
       SelectorBlock(0, 28)},
      {"credentials of client 1000", MessageId::CONFIGURATION_DATA_CLIENT_CREDENTIALS, 1000, Bytes(86, 1)},
      {"credentials for the SIP key", MessageId::CONFIGURATION_DATA_CLIENT_CREDENTIALS, 0xFFFE, Bytes(86, 1)},
      {"credentials of 87 bytes", MessageId::CONFIGURATION_DATA_CLIENT_CREDENTIALS, 3, Bytes(87, 1)},
      {"a label update for id 9999", MessageId::CONFIGURATION_DATA_LABEL_LIST_UPDATE, 9999,
       BytesOf(LabelRecord(9999, 0, 0, 0, 5, 10))},
      {"a label update for id 30000", MessageId::CONFIGURATION_DATA_LABEL_LIST_UPDATE, 30000,
       BytesOf(LabelRecord(30000, 0, 0, 0, 5, 10))},
      {"a label record carrying another id", MessageId::CONFIGURATION_DATA_LABEL_LIST_UPDATE, 10011, BytesOf(label)},
      {"a label of system category 3", MessageId::CONFIGURATION_DATA_LABEL_LIST_UPDATE, 10010,
       BytesOf(LabelRecord(10010, 3, 0, 0, 5))},
      {"a local client number 1000", MessageId::CONFIGURATION_DATA_LABEL_LIST_UPDATE, 10010,
       BytesOf(LabelRecord(10010, 0, 0, 0, 1000))},
      {"a party line 50", MessageId::CONFIGURATION_DATA_LABEL_LIST_UPDATE, 10010,
       BytesOf(LabelRecord(10010, 0, 0, 1, 50))},
      {"an RTS system 31", MessageId::CONFIGURATION_DATA_LABEL_LIST_UPDATE, 10010,
       BytesOf(LabelRecord(10010, 1, 31, 0, 0))},
      {"a Delec channel 64", MessageId::CONFIGURATION_DATA_LABEL_LIST_UPDATE, 10010,
       BytesOf(LabelRecord(10010, 2, 0, 64, 0))},
      {"a label record of 7 bytes", MessageId::CONFIGURATION_DATA_LABEL_LIST_UPDATE, 10010, BytesOf(label, 7)},
      {"a label record of 301 bytes", MessageId::CONFIGURATION_DATA_LABEL_LIST_UPDATE, 10010, Bytes(301, 0)},
      {"a deletion of an unknown label", MessageId::CONFIGURATION_DATA_LABEL_LIST_UPDATE, 10099, {}},
      {"a deletion by client index", MessageId::CONFIGURATION_DATA_LABEL_LIST_UPDATE, 0, {}},
      {"a known label moved outside the tables", MessageId::CONFIGURATION_DATA_LABEL_LIST_UPDATE, 10003,
       BytesOf(LabelRecord(10003, 0, 0, 0, 1000))},
  };
  for (const BadInput& c : cases) {
    auto store = FilledStore();
    const std::string before = Snapshot(*store);
    EXPECT_EQ(Apply(*store, c.id, c.parameter, c.payload), StoreMessageResult::Refused) << c.what;
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both snapshots on a failure, and
    // the credentials alone take 86,086 bytes in each.
    EXPECT_TRUE(Snapshot(*store) == before) << c.what;
  }
}

// The stored count is the smallest of three: the number announced, the whole records in the
// payload and the table's capacity. For 1,001 credentials that is 1,000; for half a credential 43
// / 86 gives 0. The message still counts as stored, even when nothing is left.
TEST(ConsoleStoreWire, CountsAreCutToTheBytesThatArrived) {
  struct Case {
    const char* what;
    MessageId id;
    int parameter;
    std::size_t bytes;
    int expectedCount;
  } cases[] = {
      {"5 credentials announced, 2 sent", MessageId::CONFIGURATION_DATA_CLIENT_CREDENTIALS_LIST, 5, 2 * 86, 2},
      {"2 credentials announced, 5 sent", MessageId::CONFIGURATION_DATA_CLIENT_CREDENTIALS_LIST, 2, 5 * 86, 2},
      {"1,001 credentials", MessageId::CONFIGURATION_DATA_CLIENT_CREDENTIALS_LIST, 1001, 1001 * 86, 1000},
      {"half a credential", MessageId::CONFIGURATION_DATA_CLIENT_CREDENTIALS_LIST, 1, 43, 0},
      {"3 systems announced, 2 sent", MessageId::CONFIGURATION_DATA_SYSTEM_LIST, 3, 200, 2},
      {"97 systems", MessageId::CONFIGURATION_DATA_SYSTEM_LIST, 97, 9700, 96},
  };
  for (const Case& c : cases) {
    auto store = test::NewStore();
    const Bytes payload(c.bytes, 0);  // every system record names local system 0
    EXPECT_EQ(Apply(*store, c.id, c.parameter, payload), StoreMessageResult::Stored) << c.what;
    const int count = c.id == MessageId::CONFIGURATION_DATA_SYSTEM_LIST ? store->SystemListCount()
                                                                        : store->GetCredentialsCount();
    EXPECT_EQ(count, c.expectedCount) << c.what;
  }
  // Systems whose slot would lie outside the table are kept but get none.
  auto store = test::NewStore();
  tagSystemListItem systems[2] = {};
  systems[0].category = 3;  // 3 x 32 + 0 = 96: past the last slot
  systems[1].category = 1;
  // Slot 1 x 32 + 31 = 63 lies inside the table of 96, so this system can be looked up although
  // the one before it got no slot.
  systems[1].index = 31;
  SetWideField(systems[1].name, "Far");
  ASSERT_EQ(Apply(*store, MessageId::CONFIGURATION_DATA_SYSTEM_LIST, 2, BytesOf(systems)), StoreMessageResult::Stored);
  EXPECT_EQ(store->GetSystemName(1, 31), "Far");
  EXPECT_EQ(store->GetSystemName(3, 0), "");
}

// An accepted login has to wipe what the previous server sent before the new lists arrive, because
// a later push can raise the credentials count over slots the new server never filled. Here the
// count goes from 3 to 8, and slots 3 to 5 would show the first server's passwords if they had
// survived.
TEST(ConsoleStoreWire, ALoginStartsFromTheDefaults) {
  // The first server held six credentials; the second holds three and then
  // pushes the credentials of client 7.
  auto store = test::NewStore();
  tagClientCredentials first[6];
  for (int i = 0; i < 6; ++i) {
    first[i] = tagClientCredentials{static_cast<std::int16_t>(i), {}, {}};
    SetWideField(first[i].loginPassword, "first-server");
  }
  Apply(*store, MessageId::ADMIN_LOGIN_ACCEPTED, 0, Bytes(20, 0));
  Apply(*store, MessageId::CONFIGURATION_DATA_CLIENT_CREDENTIALS_LIST, 6, BytesOf(first));
  Apply(*store, MessageId::CONFIGURATION_DATA_LABEL_LIST_UPDATE, 10001, BytesOf(LabelRecord(10001, 0, 0, 0, 0, 10)));

  EXPECT_EQ(Apply(*store, MessageId::ADMIN_LOGIN_ACCEPTED, 0, Bytes(20, 0)), StoreMessageResult::Stored);
  // Sends the first 3 x 86 = 258 bytes of the array, so slots 0 to 2 hold passwords again; the
  // loop below therefore begins at 3.
  Apply(*store, MessageId::CONFIGURATION_DATA_CLIENT_CREDENTIALS_LIST, 3, BytesOf(first, 3 * 86));
  tagClientCredentials seven{7, {}, {}};
  Apply(*store, MessageId::CONFIGURATION_DATA_CLIENT_CREDENTIALS, 7, BytesOf(seven));
  EXPECT_EQ(store->GetCredentialsCount(), 8);
  for (int index = 3; index < 8; ++index) {
    EXPECT_EQ(WideFieldToUtf8(store->GetClientCredentials(index)->loginPassword), "") << index;
  }
  EXPECT_EQ(store->GetLabelRecord(10001), nullptr);
  EXPECT_EQ(Apply(*store, MessageId::ADMIN_SYSTEM_STATUS_RESPONSE, 0, Bytes(48, 0)), StoreMessageResult::NotForStore);
}

// Random messages of the store's kinds: whatever arrives, the tables keep
// their shapes and every size the store reports stays within its record.
TEST(ConsoleStoreWire, RandomInputKeepsTheTablesWhole) {
  // The seed changes with the clock, so each run tries other input. It is printed and repeated in
  // the failure messages; putting that number here replays the same sequence.
  const unsigned seed = static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count());
  std::printf("ConsoleStoreWire random input: seed %u\n", seed);
  std::mt19937 random(seed);
  const MessageId ids[] = {MessageId::CONFIGURATION_DATA_SELECTOR_ASSIGNMENTS,
                           MessageId::CONFIGURATION_DATA_CLIENT_OPTIONS,
                           MessageId::CONFIGURATION_DATA_SYSTEM_OPTIONS,
                           MessageId::CONFIGURATION_DATA_AUDIO_SETTINGS,
                           MessageId::CONFIGURATION_DATA_CLIENT_CREDENTIALS_LIST,
                           MessageId::CONFIGURATION_DATA_CLIENT_CREDENTIALS,
                           MessageId::CONFIGURATION_DATA_LABEL_LIST_UPDATE,
                           MessageId::CONFIGURATION_DATA_LABEL_LIST_UPDATE,
                           MessageId::CONFIGURATION_DATA_LABEL_LIST_UPDATE,
                           MessageId::CONFIGURATION_DATA_SYSTEM_LIST,
                           MessageId::CONFIGURATION_DATA_USER_INTERFACE_SETTINGS};
  // Border values that uniform 16-bit numbers would seldom hit: 999 and 1000 around the last
  // client, 0xFFFE and 0xFFFF for the special keys, 10000 and 29999 at the ends of the label ids.
  // About half the rounds draw from this list.
  const int parameters[] = {0, 1, 7, 999, 1000, 0xFFFE, 0xFFFF, 10000, 10001, 29999, 30000};
  auto store = test::NewStore();
  for (int round = 0; round < 4000; ++round) {
    const MessageId id = ids[random() % std::size(ids)];
    int parameter = random() % 2 ? parameters[random() % std::size(parameters)] : static_cast<int>(random() % 0x10000);
    std::size_t length = random() % 700;
    // About one round in eight allows up to 11,999 bytes, enough for a full list of 96 systems,
    // which takes 9,600; the usual 699 holds six.
    if (random() % 8 == 0) length = random() % 12000;
    Bytes payload(length);
    for (std::uint8_t& b : payload) b = static_cast<std::uint8_t>(random());
    // The length check protects the write to payload[7], as the resize below can only shorten the
    // payload. With just 200 ids in play the same labels keep coming back, so records are replaced
    // as well as added.
    if (id == MessageId::CONFIGURATION_DATA_LABEL_LIST_UPDATE && length >= 8 && random() % 2) {
      // A record that carries its id, with a random identity: most get in.
      parameter = 10000 + static_cast<int>(random() % 200);
      payload.resize(std::min<std::size_t>(length, 300));
      // The id goes in little-endian: 10001 is 0x2711, so the bytes are 0x11 and 0x27. It must
      // match the parameter or the update is refused.
      payload[0] = static_cast<std::uint8_t>(parameter);
      payload[1] = static_cast<std::uint8_t>(parameter >> 8);
      payload[2] = static_cast<std::uint8_t>(random() % 4);
      payload[3] = static_cast<std::uint8_t>(random() % 40);
      payload[4] = static_cast<std::uint8_t>(random() % 70);
      payload[7] = static_cast<std::uint8_t>(random() % 5);
    }
    ApplyStoreMessage(*store, Id(id), static_cast<std::uint16_t>(parameter), payload.data(), payload.size());

    std::size_t size = 0;
    // ASSERT ends the test at the first broken limit, so later rounds don't run on damaged tables.
    // Without a block the size counts as 0.
    ASSERT_LE(store->GetSelectorBlock(0, size) ? size : 0, sizeof(tagSelectorAssignments)) << "seed " << seed;
    ASSERT_LE(store->GetSelectorBlock(-1, size) ? size : 0, sizeof(tagSelectorAssignments)) << "seed " << seed;
    ASSERT_LE(store->GetCredentialsCount(), kMaxClients) << "seed " << seed;
    ASSERT_LE(store->SystemListCount(), kMaxSystems) << "seed " << seed;
  }
  // Every label the walk finds is one record whose id it is, each once.
  std::vector<bool> seen(kMaxLabels, false);
  int walked = 0;
  // The bound on walked ends the loop even if the store never ran out of labels to return.
  for (std::int16_t key = -1; store->GetNextLabel(key) != kNoLabel && walked <= kMaxLabels; ++walked) {
    const tagLabelInfo* record = store->GetLabelRecord(key);
    ASSERT_NE(record, nullptr) << "seed " << seed;
    ASSERT_EQ(record->labelId, key) << "seed " << seed;
    ASSERT_FALSE(seen[key - kFirstLabelId]) << "seed " << seed;
    seen[key - kFirstLabelId] = true;
  }
  // Less or equal, since a record the walk doesn't reach is allowed; more labels than records
  // would mean that one record was reached twice.
  EXPECT_LE(walked, store->RecordCount()) << "seed " << seed;
}

}  // namespace
}  // namespace orun
