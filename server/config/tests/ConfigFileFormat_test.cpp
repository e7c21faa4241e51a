// The text layer of SystemConfiguration.txt: value spellings and their
// decoders, word tables, key-line splitting and the text sink's lines.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "common/records/ClientRecords.h"
#include "platform/Text.h"
#include "server/config/CConfigurationTextSink.h"
#include "server/config/ConfigKeyLine.h"
#include "server/config/ConfigValueCodec.h"
#include "server/config/ConfigWordTables.h"

namespace orun {
namespace {

std::u16string U(std::string_view utf8) { return Utf8ToUtf16(utf8); }

// Renders sink calls into UTF-8 text (without the byte-order mark).
std::string Render(const std::function<void(CConfigurationTextSink&)>& write) {
  // The sink appends to this buffer and does not own it, so the buffer has to be declared first
  // and live as long as the sink.
  std::u16string buffer;
  CConfigurationTextSink sink(buffer);
  write(sink);
  return Utf16ToUtf8(LeBytesToUtf16(sink.Bytes()));
}

// Builds the expected file line: the key padded to 50 characters, then the equals sign, a blank
// and the value. The resize would also cut a longer key, so this helper suits only keys of up to
// 50 characters; the longer one is spelled out in its own test.
std::string Line(std::string key, const std::string& value) {
  key.resize(50, ' ');
  return key + "= " + value + "\r\n";
}

TEST(ConfigValueCodec, SpellsEveryValueKindAsTheFileDoes) {
  struct Row {
    ConfigValue value;
    const char* text;
  };
  // An IPv4 number holds the first part of the address in its lowest byte: in 0x0A01A8C0, C0 is
  // 192, A8 is 168, 01 is 1 and 0A is 10. Fractions get six decimals, so -122.0000004 loses its
  // last digit, and hours and minutes are not padded: 3 and 5 give 3:5.
  const Row rows[] = {
      {ConfigValue::Number(-12), "-12"},
      {ConfigValue::Number(65535), "65535"},
      {ConfigValue::Switch(true), "ON"},
      {ConfigValue::Switch(false), "OFF"},
      {ConfigValue::Colour(0xFF40A0B0u), "0xff40a0b0"},
      {ConfigValue::Colour(0x1u), "0x00000001"},
      {ConfigValue::Ipv4(0x0A01A8C0u), "192.168.1.10"},
      {ConfigValue::Quoted("Studio A"), "\"Studio A\""},
      {ConfigValue::Quoted(u"\u00e9t\u00e9"), "\"\u00e9t\u00e9\""},
      {ConfigValue::Plain("example.org"), "example.org"},
      {ConfigValue::Word("TELEX"), "TELEX"},
      {ConfigValue::Character('*'), "*"},
      {ConfigValue::Character('\0'), ""},
      {ConfigValue::Fraction(47.5), "47.500000"},
      {ConfigValue::Fraction(-122.0000004), "-122.000000"},
      {ConfigValue::HoursMinutes(3, 5), "3:5"},
      {ConfigValue::ReferenceGain("_pl.0_", -2), "_pl.0_, -2"},
      {ConfigValue::WordReference("ON_OTHER_CLIENT_DISCONNECT", "bob"), "ON_OTHER_CLIENT_DISCONNECT, bob"},
      {ConfigValue::Member("bob", 10007), "bob"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(Render([&](CConfigurationTextSink& s) { s.Key("KEY", row.value); }), Line("KEY", row.text)) << row.text;
  }
}

TEST(ConfigValueCodec, DecodersReadWhatTheWriterSpells) {
  EXPECT_EQ(ParseNumber(u"1000"), 1000);
  EXPECT_EQ(ParseNumber(u"-3"), -3);
  // Leading blanks are skipped and reading stops at the first character that is no digit, so text
  // without a number gives 0, not an error.
  EXPECT_EQ(ParseNumber(u"  42abc"), 42);
  EXPECT_EQ(ParseNumber(u"abc"), 0);
  EXPECT_EQ(ParseNumber(u"99999999999999999999999"), INT64_MAX) << "saturates";
  // The whole value has to match one of three exact words; even a trailing blank makes it false,
  // so a value must be trimmed before it gets here.
  for (const char16_t* on : {u"ON", u"YES", u"1"}) EXPECT_TRUE(ParseSwitch(on));
  for (const char16_t* off : {u"on", u"Yes", u"true", u"OFF", u"", u"ON "}) EXPECT_FALSE(ParseSwitch(off));

  std::uint32_t colour = 0;
  EXPECT_TRUE(ParseColour(u"0xff40a0b0", colour));
  EXPECT_EQ(colour, 0xFF40A0B0u);
  EXPECT_TRUE(ParseColour(u"FFAAAAAA", colour));
  EXPECT_EQ(colour, 0xFFAAAAAAu);
  EXPECT_FALSE(ParseColour(u"0x", colour));
  EXPECT_FALSE(ParseColour(u"0x123456789", colour)) << "more than 32 bits";

  std::u16string_view text;
  // The quoted part may start anywhere in the value, and a missing closing quote means that the
  // text runs to the end.
  EXPECT_TRUE(ParseQuoted(u"\"Studio A\"", text));
  EXPECT_EQ(text, u"Studio A");
  EXPECT_TRUE(ParseQuoted(u"x\" \"y", text));
  EXPECT_EQ(text, u" ");
  EXPECT_TRUE(ParseQuoted(u"\"open", text));
  EXPECT_EQ(text, u"open");
  EXPECT_FALSE(ParseQuoted(u"plain", text));

  EXPECT_EQ(ParseIpv4(u"192.168.1.10"), 0x0A01A8C0u);
  // Empty and unreadable text have different results, 0 and all bits set, so a caller can tell a
  // missing address from a bad one.
  EXPECT_EQ(ParseIpv4(u""), 0u);
  EXPECT_EQ(ParseIpv4(u"no.address"), 0xFFFFFFFFu);
  EXPECT_EQ(ParseIpv4(u"1.2.3.\u00e9"), 0xFFFFFFFFu);

  double degrees = 0;
  EXPECT_TRUE(ParseFraction(u"47.500000", degrees));
  EXPECT_DOUBLE_EQ(degrees, 47.5);
  EXPECT_TRUE(ParseFraction(u"+1e2", degrees));
  EXPECT_DOUBLE_EQ(degrees, 100.0);
  EXPECT_FALSE(ParseFraction(u"north", degrees));

  int hours = 0, minutes = 0;
  EXPECT_TRUE(ParseHoursMinutes(u"3:30", hours, minutes));
  EXPECT_EQ(hours * 100 + minutes, 330);
  EXPECT_FALSE(ParseHoursMinutes(u"3", hours, minutes));

  LocalTime when;
  EXPECT_TRUE(ParseLocalTimeStamp(u"2016-10-23 14:05", when));
  // Packs the five fields into one number for a single comparison. The LL is needed because 2016
  // times 100000000 is 201600000000, more than 32 bits can hold.
  EXPECT_EQ(when.year * 100000000LL + when.month * 1000000 + when.day * 10000 + when.hour * 100 + when.minute,
            201610231405LL);
  EXPECT_TRUE(ParseLocalTimeStamp(u"2016/10/23-14.05", when)) << "any single separator";
  EXPECT_FALSE(ParseLocalTimeStamp(u"2016-13-23 14:05", when));
  EXPECT_FALSE(ParseLocalTimeStamp(u"2016-10-23", when));
  char stamp[kNumberTextChars];
  // The text is taken by the returned length, so the check does not depend on a closing zero in
  // the buffer.
  EXPECT_EQ(std::string(stamp, FormatLocalTimeStamp(LocalTime{2016, 10, 23, 14, 5}, stamp)), "2016-10-23 14:05");

  EXPECT_EQ(ParseCharacter(u"*x"), '*');
  EXPECT_EQ(ParseCharacter(u""), '\0');
}

TEST(ConfigValueCodec, FractionsRoundTripThroughTheirSpelling) {
  for (const double value : {0.0, 1.5, -33.868820, 151.209296, 89.999999, -0.000001, 1e6}) {
    char text[kFractionTextChars];
    const std::size_t n = FormatFraction(value, text);
    double back = 0;
    ASSERT_TRUE(ParseFraction(U(std::string_view(text, n)), back)) << text;
    // Six decimals round by at most half of the last place, which is 0.0000005.
    EXPECT_NEAR(back, value, 5e-7) << text;
    // A comma separates the values of a line, so a decimal comma from another locale would split
    // the number in two.
    EXPECT_EQ(std::string_view(text, n).find(','), std::string_view::npos) << "C locale only";
  }
}

TEST(ConfigValueCodec, SelectorOptionsAreWordsOrCaseFreePrefixes) {
  struct Row {
    const char16_t* option;
    SelectorOption::Kind kind;
    int value;
  };
  // Plain option words must match in case, while the names before an equals sign may be written in
  // any case. Numbers out of range are limited, not refused: a gain step of -100 becomes -8 and 99
  // becomes 7, and a hot key does not exceed 0x7FF.
  const Row rows[] = {
      {u"LATCH_DISABLE", SelectorOption::Kind::Flag, 0x01},
      {u"ALWAYS_ON_INVISBLE", SelectorOption::Kind::Flag, 0x20},
      {u"latch_disable", SelectorOption::Kind::Unknown, 0},
      {u"HOT_KEY=0x031", SelectorOption::Kind::HotKey, 0x031},
      {u"hot_key=0x7ff", SelectorOption::Kind::HotKey, 0x7FF},
      {u"HOT_KEY=0xfff", SelectorOption::Kind::HotKey, 0x7FF},
      {u"HOT_KEY=junk", SelectorOption::Kind::HotKey, 0},
      {u"Receive_Gain=-3", SelectorOption::Kind::ReceiveGain, -3},
      {u"AUDIO_RX_LEVEL_GAIN_STEP=-8", SelectorOption::Kind::RxGainStep, -8},
      {u"audio_rx_level_gain_step=7", SelectorOption::Kind::RxGainStep, 7},
      {u"AUDIO_RX_LEVEL_GAIN_STEP=-100", SelectorOption::Kind::RxGainStep, -8},
      {u"AUDIO_RX_LEVEL_GAIN_STEP=99", SelectorOption::Kind::RxGainStep, 7},
      {u"SOMETHING", SelectorOption::Kind::Unknown, 0},
  };
  for (const Row& row : rows) {
    const SelectorOption o = ParseSelectorOption(row.option);
    EXPECT_EQ(o.kind, row.kind) << Utf16ToUtf8(row.option);
    // Only the member that belongs to the kind is compared. Unknown options fall through to
    // receiveGain, where the rows expect 0.
    const int value = o.kind == SelectorOption::Kind::Flag     ? o.flag
                      : o.kind == SelectorOption::Kind::HotKey ? o.hotkey
                      : o.kind == SelectorOption::Kind::RxGainStep ? o.rxGainStep
                                                               : o.receiveGain;
    EXPECT_EQ(value, row.value) << Utf16ToUtf8(row.option);
  }
}

TEST(ConfigWordTables, EveryWrittenWordReadsBackToItsValue) {
  // Only tables that pair each listed word with its own value belong here: if two words shared a
  // value, WordOf could give back just one of them and the other would fail the comparison.
  const ConfigWordTable* tables[] = {
      &kSystemTypeWords,          &kClientTypeWords,          &kSelectorRestrictionWords, &kRtsAlphaFunctionWords,
      &kOverseerPrivilegeWords,   &kEncryptionMethodWords,    &kSipInboundActivationWords, &kSipOutboundActivationWords,
      &kSipDeactivationWords,     &kRtpKeepAliveMethodWords,  &kRtspStreamingMethodWords, &kSelectorActivationWords,
      &kFailbackTypeWords,        &kSelectorKeyWords,         &kSelectorOptionWords,      &kLayoutReferenceWords,
      &kRtsResourceWords};
  for (const ConfigWordTable* table : tables) {
    for (const ConfigWord& entry : table->words) {
      EXPECT_STREQ(WordOf(*table, entry.value), entry.word);
      int value = -1;
      EXPECT_TRUE(FindWord(*table, std::string_view(entry.word), value)) << entry.word;
      EXPECT_EQ(value, entry.value);
      EXPECT_TRUE(FindWord(*table, std::u16string_view(U(entry.word)), value)) << entry.word;
      EXPECT_EQ(value, entry.value);
    }
  }
  // A client type word added to the table has to be counted here too.
  EXPECT_EQ(kClientTypeWords.words.size(), 27u);
}

TEST(ConfigWordTables, OlderSpellingsAreReadButNeverWritten) {
  int value = 0;
  EXPECT_TRUE(FindWord(kClientTypeWords, u"DESKSET", value));
  EXPECT_EQ(value, 10);
  EXPECT_TRUE(FindWord(kClientTypeWords, u"TWO-WAY_RADIO_INTERFACE", value));
  EXPECT_EQ(value, 52);
  EXPECT_STREQ(WordOf(kClientTypeWords, 52), "PTX_TWO_WAY_RADIO_INTEFACE");
  EXPECT_TRUE(FindWord(kRtsAlphaFunctionWords, u"SPECIAL_LIST_FUNCTION", value));
  EXPECT_EQ(value, 3);
  // A word can be readable without being one that is written: RADIO gives 52 here, but asking this
  // table for the word of 52 gives null, so code that writes must be ready for a null pointer.
  EXPECT_TRUE(FindWord(kInterfaceTypeWords, u"RADIO", value));
  EXPECT_EQ(value, 52);
  EXPECT_EQ(WordOf(kInterfaceTypeWords, 52), nullptr);
  EXPECT_FALSE(FindWord(kFailbackTypeWords, u"FIXED", value)) << "case matters";
  EXPECT_FALSE(FindWord(kSystemTypeWords, u"TELEX ", value));
  EXPECT_STREQ(WordOrInvalid(kClientTypeWords, 99), "INVALID");
  EXPECT_EQ(WordOf(kClientTypeWords, 99), nullptr);
}

TEST(ConfigKeyLine, SplitsKeySeparatorAndValues) {
  ConfigKeyLine line;
  ASSERT_TRUE(SplitKeyLine(u"SELECTOR_TALK        = Studio A, LATCH_DISABLE ,HOT_KEY=0x031", line));
  EXPECT_EQ(line.key, u"SELECTOR_TALK");
  EXPECT_EQ(line.separator, u"=");
  std::u16string_view values[kMaxLineValues];
  // Blanks around each value are dropped; those inside it stay, as in Studio A.
  ASSERT_EQ(SplitValues(line.rest, values), 3);
  EXPECT_EQ(values[0], u"Studio A");
  EXPECT_EQ(values[1], u"LATCH_DISABLE");
  EXPECT_EQ(values[2], u"HOT_KEY=0x031");

  // Nine values go in and eight come out, as the array has room for no more. Empty values are not
  // counted, so a line of commas alone has none.
  EXPECT_EQ(SplitValues(u"a,b,c,d,e,f,g,h,i", values), kMaxLineValues) << "at most eight";
  EXPECT_EQ(SplitValues(u" , ,, ", values), 0);
  EXPECT_FALSE(SplitKeyLine(u"   ", line));
  ASSERT_TRUE(SplitKeyLine(u"KEY", line));
  EXPECT_TRUE(line.separator.empty() && line.rest.empty());
  EXPECT_EQ(FirstToken(u"  5 trailing"), u"5");

  EXPECT_EQ(SectionHeaderName(u"[Studio A]"), u"Studio A");
  EXPECT_EQ(SectionHeaderName(u"[unclosed"), u"unclosed");
  // An empty name means that the line is no header, since the bracket has to come first.
  EXPECT_EQ(SectionHeaderName(u"KEY = [x]"), u"");
  EXPECT_TRUE(IsCommentLine(u";[SYSTEM_SETTINGS]"));
}

// Malformed values and lines never crash a decoder and never read outside
// the value; a bounded random loop covers what the table does not.
TEST(ConfigFileFormatFuzz, DecodersSurviveMalformedInput) {
  // Among these are lone and reversed surrogates, unbalanced quotes and numbers far beyond the
  // range of their types.
  const std::u16string malformed[] = {u"",        u"\"",       u"\"\"\"",     u",,,,,,,,,,", u"0x",
                                      u"-",       u"+",        u"1e99999",    u"1.2.3.4.5",  u"HOT_KEY=",
                                      u"[",       u"]",        u"=",          u"\xd800",     u"\xdc00\xd800",
                                      u"::",      u"9:",       u"2016-",      u"\t\t\t",     u"RECEIVE_GAIN=-99999999999",
                                      u"\"\"\"\"",  u"\"a\"\"",  u"\"\"\"a,\"\"b"};
  // Runs the decoders on one input. The decoded numbers are thrown away, because the point is that
  // the calls return; the checks are for texts and views, which must stay within the input. A
  // failed ASSERT ends only this lambda, so the loops go on to the next input.
  const auto exercise = [](std::u16string_view input) {
    ConfigKeyLine line;
    if (SplitKeyLine(input, line)) {
      std::u16string_view values[kMaxLineValues];
      const int n = SplitValues(line.rest, values);
      ASSERT_LE(n, kMaxLineValues);
      for (int i = 0; i < n; ++i) {
        // Values are views into the input, not copies, so comparing addresses shows a start before
        // it or an end behind it.
        ASSERT_GE(values[i].data(), input.data());
        ASSERT_LE(values[i].data() + values[i].size(), input.data() + input.size());
      }
    }
    (void)ParseNumber(input);
    (void)ParseSwitch(input);
    std::uint32_t colour;
    (void)ParseColour(input, colour);
    std::u16string_view quoted;
    if (ParseQuoted(input, quoted)) {
      ASSERT_LE(quoted.data() + quoted.size(), input.data() + input.size());
    }
    ASSERT_LE(QuotedOrWhole(input).size(), input.size());
    ASSERT_LE(PlainOrQuoted(input).size(), input.size());
    (void)ParseIpv4(input);
    double fraction;
    (void)ParseFraction(input, fraction);
    int h, m;
    (void)ParseHoursMinutes(input, h, m);
    LocalTime when;
    (void)ParseLocalTimeStamp(input, when);
    (void)ParseCharacter(input);
    (void)ParseSelectorOption(input);
    (void)SectionHeaderName(input);
    int value;
    (void)FindWord(kClientTypeWords, input, value);
  };
  for (const std::u16string& input : malformed) exercise(input);

  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("SEED=" + std::to_string(seed));
  std::mt19937 random(seed);
  // These are largely characters the decoders look for: digits, separators, quotes, brackets and
  // signs, with surrogates that can end up unpaired. The minus 1 in the index below leaves out the
  // closing zero of the literal.
  const char16_t alphabet[] = u"0123456789xX:.,\"=[]; \t-+eE_ABONYSzq\xd800\xdc00\x00e9";
  for (int round = 0; round < 5000; ++round) {
    std::u16string input(random() % 64, u' ');
    for (char16_t& c : input) c = alphabet[random() % (std::size(alphabet) - 1)];
    exercise(input);
  }
}

TEST(CConfigurationTextSink, WritesHeadersKeyColumnAndEndOfFile) {
  const std::string text = Render([](CConfigurationTextSink& s) {
    s.BeginSection("FILE_INFORMATION");
    s.Key("FILE_VERSION", ConfigValue::Number(5));
    s.EndSection();
    s.Key("A_KEY_LONGER_THAN_THE_FIFTY_CHARACTER_COLUMN_OF_KEYS", ConfigValue::Number(1));
    s.EndFile();
  });
  // EndSection adds two empty lines. FILE_VERSION has 12 characters and gets 38 blanks, while the
  // key of 52 characters gets none and touches the equals sign.
  EXPECT_EQ(text,
            "[FILE_INFORMATION]\r\n"
            "\r\n"
            "FILE_VERSION                                      = 5\r\n"
            "\r\n"
            "\r\n"
            "A_KEY_LONGER_THAN_THE_FIFTY_CHARACTER_COLUMN_OF_KEYS= 1\r\n"
            "[EOF]\r\n");
}

// A double quote in a text is written twice and read back once; a file
// written before texts could hold one reads as it always did.
TEST(CConfigurationTextSink, TextsWithQuotesAndCommasReadBackExactly) {
  struct Case {
    std::string text;
    bool plain;          // written as a plain text (unquoted unless it must be)
    std::string spelt;   // the value as the file holds it
  };
  // A plain text gets quotes when it holds a quote or a comma or has blanks at its ends, because
  // the reader would otherwise split it, trim it or take its quotes for delimiters.
  const Case cases[] = {
      {"Studio A", false, "\"Studio A\""},
      {"12,3\"4 \u00fc", false, "\"12,3\"\"4 \u00fc\""},
      {"\"", false, "\"\"\"\""},
      {"\"O'Brien\"", false, "\"\"\"O'Brien\"\"\""},
      {"", false, "\"\""},
      {"sip.example.org", true, "sip.example.org"},
      {"a\"b", true, "\"a\"\"b\""},
      {"\"lead", true, "\"\"\"lead\""},
      {"1,2", true, "\"1,2\""},
      {" padded ", true, "\" padded \""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    for (const bool wide : {false, true}) {
      const std::u16string wideText = U(c.text);
      const ConfigText given = wide ? ConfigText(std::u16string_view(wideText)) : ConfigText(c.text);
      const std::string line = Render([&](CConfigurationTextSink& s) {
        s.Key("K", c.plain ? ConfigValue::Plain(given) : ConfigValue::Quoted(given));
      });
      EXPECT_EQ(line, std::string("K") + std::string(49, ' ') + "= " + c.spelt + "\r\n");
      // Read back as the readers take values: the rest of the line, or one value of a label line.
      ConfigKeyLine keyLine;
      const std::u16string text = U(line.substr(0, line.size() - 2));
      ASSERT_TRUE(SplitKeyLine(text, keyLine));
      std::u16string_view values[kMaxLineValues];
      // There is one value even for 1,2 in quotes, since a quoted comma does not separate, and
      // even for an empty pair of quotes, which is an empty text and not a missing value.
      ASSERT_EQ(SplitValues(keyLine.rest, values), 1);
      EXPECT_EQ(Utf16ToUtf8(c.plain ? PlainOrQuoted(keyLine.rest) : QuotedOrWhole(keyLine.rest)), c.text);
      EXPECT_EQ(Utf16ToUtf8(c.plain ? PlainOrQuoted(values[0]) : QuotedOrWhole(values[0])), c.text);
    }
  }
  // A reference (a login name) is quoted only when it must be.
  EXPECT_EQ(Render([](CConfigurationTextSink& s) { s.Key("K", ConfigValue::Reference("O\"Brien, J")); }),
            "K" + std::string(49, ' ') + "= \"O\"\"Brien, J\"\r\n");
  EXPECT_EQ(Render([](CConfigurationTextSink& s) { s.Key("K", ConfigValue::ReferenceGain("_pl.0_", 3)); }),
            "K" + std::string(49, ' ') + "= _pl.0_, 3\r\n");
  // Older files: the text ends at the next quote, as it always did.
  EXPECT_EQ(QuotedOrWhole(u"\"12,3\"4 \u00fc\""), u"12,3");
  EXPECT_EQ(QuotedOrWhole(u"plain text"), u"plain text");
  // For a plain value, a quote in the middle does not open a quoted text, so the value comes back
  // whole.
  EXPECT_EQ(PlainOrQuoted(u"a\"b"), u"a\"b");
}

TEST(CConfigurationTextSink, StartsWithTheByteOrderMarkInLittleEndian) {
  std::u16string buffer;
  CConfigurationTextSink sink(buffer);
  sink.BeginFile();
  sink.EndFile();
  // The length 4 is given because the literal contains a zero byte: the mark U+FEFF is stored as
  // FF FE, and the bracket follows low byte first as 5B 00.
  EXPECT_EQ(sink.Bytes().substr(0, 4), std::string("\xFF\xFE[\0", 4));
  EXPECT_EQ(sink.Bytes().size(), buffer.size() * 2);
}

TEST(CConfigurationTextSink, CutsLongLinesAt199CharactersNeverInsideAPair) {
  const std::string long_text(300, 'x');
  std::string text = Render([&](CConfigurationTextSink& s) { s.Key("K", ConfigValue::Plain(long_text)); });
  // The key column, equals sign and blank use 52 of the 199 characters, so 147 of the 300 letters
  // are kept; the line end is not part of the limit.
  ASSERT_EQ(text.size(), 199u + 2u);
  EXPECT_EQ(text.substr(197), "xx\r\n");

  // A pair that would straddle the limit is dropped whole.
  std::u16string wide(146, u'y');
  // 52 and 146 make 198, which leaves one place for a character that needs two UTF-16 units.
  wide += u"\U0001F600";
  text = Render([&](CConfigurationTextSink& s) { s.Key("K", ConfigValue::Plain(std::u16string_view(wide))); });
  const std::u16string units = Utf8ToUtf16(text);
  EXPECT_EQ(units.size(), 52u + 146u + 2u) << "198 characters: the pair did not fit the 199th";
  EXPECT_EQ(units.substr(units.size() - 3), u"y\r\n");
}

TEST(CConfigurationTextSink, AppendsToTheTextItIsGiven) {
  std::u16string buffer = u"kept";
  CConfigurationTextSink sink(buffer);
  sink.Key("K", ConfigValue::Number(1));
  // The 53 are 50 for the key column, 2 for the equals sign and blank and 1 for the digit; the
  // line end adds 2.
  EXPECT_EQ(buffer.size(), 4u + 53u + 2u) << "nothing before the sink's lines is lost";
  EXPECT_EQ(buffer.substr(0, 4), u"kept");
}

TEST(CConfigurationTextSink, WritesSelectorOptionsInTheFileOrder) {
  SelectorLineView line;
  line.reference = "Studio A";
  // All six low bits are set, among them 0x20 for ALWAYS_ON_INVISBLE, yet only ALWAYS_ON_VISIBLE
  // is written: when both are set, the visible one wins.
  line.flags = 0x3F;
  line.hotkey = 0x131;
  std::string text = Render([&](CConfigurationTextSink& s) { s.Selector("SELECTOR_TALK", line); });
  EXPECT_EQ(text, Line("SELECTOR_TALK", "Studio A, LATCH_DISABLE, IFB_DESTINATION, ISO_DESTINATION, HOT_KEY=0x131, "
                                        "NO_SPEAKER_DIM, ALWAYS_ON_VISIBLE"));
  line.flags = kEntryAlwaysOnInvisible;
  line.hotkey = 0x100;  // low byte 0: no hot key
  text = Render([&](CConfigurationTextSink& s) { s.Selector("SELECTOR", line); });
  EXPECT_EQ(text, Line("SELECTOR", "Studio A, ALWAYS_ON_INVISBLE"));
}

TEST(CConfigurationTextSink, LeavesOutWhatOnlyOtherViewsShow) {
  const std::string text = Render([](CConfigurationTextSink& s) {
    // The text sink stands for the file, so it writes keys marked Both or FileOnly and skips those
    // marked FileOmits.
    s.Key("SHOWN", ConfigValue::Number(1), KeyUse::Both);
    s.Key("EQUALS_DEFAULT", ConfigValue::Number(2), KeyUse::FileOmits);
    s.Key("FILE_ONLY", ConfigValue::Number(3), KeyUse::FileOnly);
  });
  EXPECT_EQ(text, Line("SHOWN", "1") + Line("FILE_ONLY", "3"));
}

}  // namespace
}  // namespace orun
