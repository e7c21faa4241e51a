/*
 * Tests the value line format and CRegistryDocument, the in-memory form of a registry file. The
 * recurring pattern is to parse a text, look values up or change them, and compare the serialized
 * result with the exact bytes expected. Two promises run through the tests: lines that are not
 * being changed come back untouched, even malformed ones, and damage is reported by line number
 * without hiding good values. The last test checks both against random damage.
 */
#include "platform/registry/CRegistryDocument.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>

namespace orun {
namespace {

// Holds one value of each type, a comment, a blank line between keys and an escaped quote, so one
// text serves lookup, round-trip, write and damage tests.
constexpr const char* kSample =
    "; Orun registry\n"
    "[Software\\Pelliton\\Crossbar\\Default]\n"
    "\"FailoverLocalServerState\"=dword:00000103\n"
    "\"IpAddressForLocalServer\"=\"10.0.0.2\"\n"
    "\"Path\"=expand:\"%HOME%\\\\x\"\n"
    "\"Blob\"=hex:00,7f,ff\n"
    "\n"
    "[Software\\Pelliton\\Deskset]\n"
    "\"Profile\"=\"Studio \\\"B\\\"\"\n";

// The cases aim at the edges of the format: the largest dword, empty text and empty bytes, control
// characters, multi-byte characters, bytes including 0 and 0xff, and a name that itself contains
// quotes and '='.
TEST(RegistryValue, EveryTypeSurvivesFormatAndParse) {
  const struct {
    const char* name;
    RegistryValue value;
  } cases[] = {
      {"Port", RegistryValue::Dword(1001)},
      {"Max", RegistryValue::Dword(0xFFFFFFFF)},
      {"Empty", RegistryValue::String("")},
      {"Escapes", RegistryValue::String("a\"b\\c\nd\re\tf\x01g\x7f")},
      {"Unicode \xC3\xA9t\xC3\xA9", RegistryValue::String("\xE2\x82\xAC \xF0\x9F\x8E\xA4")},
      {"Expand", {RegistryType::ExpandString, 0, "%HOME%"}},
      {"NoBytes", RegistryValue::Binary("")},
      {"Bytes", RegistryValue::Binary(std::string("\0\x01\xff", 3))},
      {"Name \"quoted\" = x", RegistryValue::Dword(7)},
  };
  for (const auto& c : cases) {
    const std::string line = FormatValueLine(c.name, c.value);
    std::string reason;
    const auto parsed = ParseValueLine(line, reason);
    ASSERT_TRUE(parsed) << line << ": " << reason;
    EXPECT_EQ(parsed->name, c.name);
    EXPECT_EQ(parsed->value, c.value) << line;
    // A line break in a value has to be escaped, or the rest of the value would be read as a
    // separate line of the file.
    EXPECT_EQ(line.find('\n'), std::string::npos) << line;
  }
}

TEST(RegistryDocument, ReadsValuesOfEachKeyIgnoringCase) {
  const CRegistryDocument doc = CRegistryDocument::Parse(kSample);
  EXPECT_TRUE(doc.Errors().empty());
  const RegistryValue* state = doc.FindValue("software\\pelliton\\crossbar\\default", "failoverlocalserverstate");
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(state->dword, 0x103u);
  EXPECT_EQ(doc.FindValue("Software\\Pelliton\\Deskset", "Profile")->data, "Studio \"B\"");
  EXPECT_EQ(doc.FindValue("Software\\Pelliton\\Crossbar\\Default", "Path")->type, RegistryType::ExpandString);
  EXPECT_EQ(doc.FindValue("Software\\Pelliton\\Crossbar\\Default", "Blob")->data, std::string("\0\x7f\xff", 3));
  // The value exists under Crossbar\Default only; a lookup must not fall through to another key.
  EXPECT_EQ(doc.FindValue("Software\\Pelliton\\Deskset", "FailoverLocalServerState"), nullptr);
  // A key exists when it is an ancestor of a listed one, even without a header of its own. The
  // comparison goes by whole components, so "Software\Pelli" is not found although it is a prefix
  // of the text.
  EXPECT_TRUE(doc.HasKey("Software\\Pelliton"));
  EXPECT_TRUE(doc.HasKey("SOFTWARE"));
  EXPECT_FALSE(doc.HasKey("Software\\Pelli"));
  EXPECT_FALSE(doc.HasKey("Software\\Pelliton\\Crossbar\\Default\\Sub"));
}

TEST(RegistryDocument, UnchangedDocumentSerializesToItsExactText) {
  // Covers empty text, a lone line break, an unparsable line, CRLF and a missing final line break.
  // "dword:1" must stay as it is and not be rewritten in the 8-digit form.
  for (const char* text : {"", "\n", "x", kSample, "[A]\r\n\"v\"=dword:1\r\n", "[A]\n\"v\"=dword:1", "\n\n;c\n"}) {
    EXPECT_EQ(CRegistryDocument::Parse(text).Serialize(), text);
  }
}

TEST(RegistryDocument, WritesChangeOnlyTheirLinesAndKeepCommentsAndLayout) {
  CRegistryDocument doc = CRegistryDocument::Parse(kSample);
  // Setting an equal value returns false, under a name in other capitals too; Modify() replaces
  // the file only when its edit returns true.
  EXPECT_FALSE(doc.SetValue("Software\\Pelliton\\Crossbar\\Default", "IPADDRESSFORLOCALSERVER",
                            RegistryValue::String("10.0.0.2")));
  // The three writes show the three placements: an existing value changes in its own line, a new
  // value goes after the last one of its key and before the blank line, and a new key goes to the
  // end after a blank line. In hex, 1001 is 3e9 and 1000 is 3e8.
  EXPECT_TRUE(doc.SetValue("Software\\Pelliton\\Crossbar\\Default", "FailoverLocalServerState", RegistryValue::Dword(2)));
  EXPECT_TRUE(doc.SetValue("Software\\Pelliton\\Crossbar\\Default", "IpPortForFailover", RegistryValue::Dword(1001)));
  EXPECT_TRUE(doc.SetValue("Software\\Pelliton\\Overseer\\Default", "DataIpPort", RegistryValue::Dword(1000)));
  const std::string expected =
      "; Orun registry\n"
      "[Software\\Pelliton\\Crossbar\\Default]\n"
      "\"FailoverLocalServerState\"=dword:00000002\n"
      "\"IpAddressForLocalServer\"=\"10.0.0.2\"\n"
      "\"Path\"=expand:\"%HOME%\\\\x\"\n"
      "\"Blob\"=hex:00,7f,ff\n"
      "\"IpPortForFailover\"=dword:000003e9\n"
      "\n"
      "[Software\\Pelliton\\Deskset]\n"
      "\"Profile\"=\"Studio \\\"B\\\"\"\n"
      "\n"
      "[Software\\Pelliton\\Overseer\\Default]\n"
      "\"DataIpPort\"=dword:000003e8\n";
  EXPECT_EQ(doc.Serialize(), expected);
  EXPECT_EQ(CRegistryDocument::Parse(expected).FindValue("Software\\Pelliton\\Crossbar\\Default", "IpPortForFailover")->dword,
            1001u);
}

// The added lines, including the blank one before the new key, take CRLF from the file, so it does
// not end up with mixed line breaks. The existing dword:1 line keeps its short form.
TEST(RegistryDocument, NewLinesFollowTheFileLineBreaks) {
  CRegistryDocument doc = CRegistryDocument::Parse("[A]\r\n\"v\"=dword:1\r\n");
  EXPECT_TRUE(doc.SetValue("A", "w", RegistryValue::Dword(2)));
  EXPECT_TRUE(doc.AddKey("B"));
  EXPECT_EQ(doc.Serialize(), "[A]\r\n\"v\"=dword:1\r\n\"w\"=dword:00000002\r\n\r\n[B]\r\n");
}

// P\0001 merely starts with the same characters as P\000 and must survive, while P\000\Sub is a
// real sub-key and goes. The second call returns false, as nothing is left to delete.
TEST(RegistryDocument, DeletingAKeyRemovesItsSubKeysOnly) {
  CRegistryDocument doc =
      CRegistryDocument::Parse("[P]\n\"Profile\"=\"x\"\n[P\\000]\n\"a\"=dword:1\n[P\\000\\Sub]\n[P\\0001]\n\"b\"=dword:2\n");
  EXPECT_TRUE(doc.DeleteKey("p\\000"));
  EXPECT_FALSE(doc.DeleteKey("P\\000"));
  EXPECT_EQ(doc.Serialize(), "[P]\n\"Profile\"=\"x\"\n[P\\0001]\n\"b\"=dword:2\n");
}

// Both keys hold a value named Pin, so a deletion that ignored the key would also take the one in
// Q.
TEST(RegistryDocument, DeletingAValueKeepsItsKeyAndTheOtherKeysValue) {
  CRegistryDocument doc = CRegistryDocument::Parse("[P]\n\"Pin\"=\"x\"\n\"a\"=dword:1\n[Q]\n\"Pin\"=\"y\"\n");
  EXPECT_TRUE(doc.DeleteValue("p", "PIN"));
  EXPECT_FALSE(doc.DeleteValue("P", "Pin"));
  EXPECT_EQ(doc.Serialize(), "[P]\n\"a\"=dword:1\n[Q]\n\"Pin\"=\"y\"\n");
}

// Malformed files, each followed by a good key: the damage is reported by
// line number, the good value is still read, and a write keeps every line.
TEST(RegistryDocument, MalformedLinesAreReportedIgnoredAndKept) {
  // The text is a std::string because the last case contains a NUL; its explicit length of 14
  // keeps the characters after it. A badLine of 0 skips the line number check.
  const struct {
    std::string text;
    std::size_t badLine;
  } cases[] = {
      {"garbage\n", 1},
      {"\"orphan\"=dword:1\n", 1},
      {"[K\n", 1},
      {"[]\n", 1},
      {"[A\\\\B]\n\"v\"=dword:1\n", 1},
      {"[\\A]\n", 1},
      {"[K]\n\"v\"=dword:\n", 2},
      {"[K]\n\"v\"=dword:123456789\n", 2},
      {"[K]\n\"v\"=dword:12g\n", 2},
      {"[K]\n\"v\"=hex:1\n", 2},
      {"[K]\n\"v\"=hex:01,,02\n", 2},
      {"[K]\n\"v\"=hex:01;02\n", 2},
      {"[K]\n\"v\"=\"unterminated\n", 2},
      {"[K]\n\"v\"=\"bad \\q escape\"\n", 2},
      {"[K]\n\"v\"=\"nul \\x00\"\n", 2},
      {"[K]\n\"v\"=\"half \\x4\"\n", 2},
      {"[K]\n\"v\"=\"tail\" extra\n", 2},
      {"[K]\n\"v\" \"x\"\n", 2},
      {"[K]\n\"\"=dword:1\n", 2},
      {"[K]\n\"v\"=\"\xff\xfe\"\n", 2},
      {"[K]\n\"v\"=\"tab\tinside\"\n", 2},
      {"[K]\n\"v\"=unknown:1\n", 2},
      {"[K]\n\"ok\"=dword:1\n", 0},  // control: the appended duplicate is the only remark
      {std::string("[K]\n\"v\"=\"a\0b\"\n", 14), 2},
  };
  for (const auto& c : cases) {
    // The appended [K] repeats the header many cases already have, so this also shows that a
    // repeated header continues the same key.
    const std::string text = c.text + "[K]\n\"ok\"=dword:1\n";
    CRegistryDocument doc = CRegistryDocument::Parse(text);
    ASSERT_FALSE(doc.Errors().empty()) << c.text;
    if (c.badLine) {
      EXPECT_EQ(doc.Errors().front().lineNumber, c.badLine) << c.text;
    }
    // A good key after the damage is read as usual.
    ASSERT_NE(doc.FindValue("K", "ok"), nullptr) << c.text;
    EXPECT_EQ(doc.Serialize(), text);
    EXPECT_TRUE(doc.SetValue("K", "new", RegistryValue::Dword(5)));
    // A write must carry the damaged lines along unchanged, so that someone can still repair them
    // by hand.
    const std::string written = doc.Serialize();
    EXPECT_NE(written.find(c.text), std::string::npos) << "lost: " << c.text;
  }
}

TEST(RegistryDocument, ValuesUnderABadHeaderNeverLeakIntoThePreviousKey) {
  const CRegistryDocument doc = CRegistryDocument::Parse("[K]\n\"a\"=dword:1\n[K\\\n\"b\"=dword:2\n");
  EXPECT_NE(doc.FindValue("K", "a"), nullptr);
  EXPECT_EQ(doc.FindValue("K", "b"), nullptr);
  ASSERT_EQ(doc.Errors().size(), 2u);
  EXPECT_EQ(doc.Errors()[1].lineNumber, 4u);
}

// [k] and "V" name the same key and value as [K] and "v". The first line wins on reading, so the
// write has to change that line too; had it changed the second, the new value would not be read
// back.
TEST(RegistryDocument, RepeatedValueKeepsTheFirstAndIsReported) {
  CRegistryDocument doc = CRegistryDocument::Parse("[K]\n\"v\"=dword:1\n[k]\n\"V\"=dword:2\n");
  EXPECT_EQ(doc.FindValue("K", "v")->dword, 1u);
  ASSERT_EQ(doc.Errors().size(), 1u);
  EXPECT_EQ(doc.Errors()[0].lineNumber, 4u);
  EXPECT_TRUE(doc.SetValue("K", "v", RegistryValue::Dword(3)));
  EXPECT_EQ(doc.Serialize(), "[K]\n\"v\"=dword:00000003\n[k]\n\"V\"=dword:2\n");
}

// The missing closing quote makes the password line malformed, the case in which a careless
// message would repeat it.
TEST(RegistryDocument, ErrorsNeverQuoteTheLine) {
  const CRegistryDocument doc = CRegistryDocument::Parse("[K]\n\"Password\"=\"s3cret-pass\n");
  ASSERT_EQ(doc.Errors().size(), 1u);
  EXPECT_EQ(doc.Errors()[0].reason.find("s3cret"), std::string::npos);
}

// Random damage to a valid file: parsing never crashes, the text survives a
// round trip, and a write adds its line without dropping any other.
TEST(RegistryDocument, RandomlyDamagedFilesParseAndSurviveWrites) {
  // Each run uses a new seed and prints it; putting that number here repeats the same edits, since
  // mt19937 gives a fixed sequence for a seed.
  const unsigned seed = std::random_device{}();
  std::printf("RandomlyDamagedFilesParseAndSurviveWrites seed=%u\n", seed);
  std::mt19937 random(seed);
  // Mostly characters with a meaning in the format, so insertions tend to hit brackets, quotes,
  // escapes and type prefixes instead of plain text. The last two are not valid UTF-8 on their
  // own.
  const std::string alphabet = "[]\\\"=:,;#\n\r\t xdwordhexpand0123456789abcdefK\x01\x80\xff";
  for (int iteration = 0; iteration < 3000; ++iteration) {
    std::string text = kSample;
    const int edits = 1 + static_cast<int>(random() % 8);
    for (int e = 0; e < edits; ++e) {
      // The position may equal the text's size. Inserting there appends, while erasing and
      // replacing need an existing character and are skipped.
      const std::size_t at = random() % (text.size() + 1);
      switch (random() % 3) {
        case 0: text.insert(at, 1, alphabet[random() % alphabet.size()]); break;
        // Removes 1 to 4 characters; erase() stops at the end of the text by itself.
        case 1: if (at < text.size()) text.erase(at, 1 + random() % 4); break;
        default: if (at < text.size()) text[at] = static_cast<char>(random() % 256); break;
      }
    }
    CRegistryDocument doc = CRegistryDocument::Parse(text);
    ASSERT_EQ(doc.Serialize(), text) << "seed=" << seed << " iteration=" << iteration;
    // Returns true in each round because the sample has no value named Fresh. Damage to the header
    // itself is covered too: the key then has to be added again.
    ASSERT_TRUE(doc.SetValue("Software\\Pelliton\\Crossbar\\Default", "Fresh", RegistryValue::Dword(9)));
    const std::string written = doc.Serialize();
    // The written text is parsed afresh, which proves that the new line ended up under a header
    // that still reads as this key.
    const CRegistryDocument reread = CRegistryDocument::Parse(written);
    const RegistryValue* fresh = reread.FindValue("Software\\Pelliton\\Crossbar\\Default", "Fresh");
    ASSERT_NE(fresh, nullptr) << "seed=" << seed << " iteration=" << iteration;
    EXPECT_EQ(fresh->dword, 9u);
    // Every original line is still there, in order.
    std::size_t from = 0;
    std::size_t lineStart = 0;
    while (lineStart < text.size()) {
      // Without a final line break find() gives npos, and min() turns that into the text's size.
      // The step to end + 1 then passes the size and ends the loop.
      const std::size_t end = std::min(text.find('\n', lineStart), text.size());
      const std::string line = text.substr(lineStart, end - lineStart);
      const std::size_t found = written.find(line, from);
      ASSERT_NE(found, std::string::npos) << "seed=" << seed << " iteration=" << iteration;
      // Searching on from the end of the last match is what checks the order; a line that had
      // moved ahead of its predecessor would not be found there.
      from = found + line.size();
      lineStart = end + 1;
    }
  }
}

}  // namespace
}  // namespace orun
