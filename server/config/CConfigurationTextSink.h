#pragma once
// Writes sink calls as the lines of SystemConfiguration.txt at the end of a
// UTF-16 text: byte-order mark, "[name]" headers, keys padded to 50 columns
// then "= " and the value, CR LF after every line, "[EOF]" last. A line
// longer than 199 characters is cut there (never inside a surrogate pair).
//
// The text grows to whatever the configuration needs: a full configuration
// can pass 20 MB, and refusing to save it would lose every change. The
// caller keeps the text between saves, so its capacity is reused and a save
// allocates only when the configuration has grown.
//
// Threads: one writer at a time; the text belongs to the caller.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "server/config/IConfigurationSink.h"

namespace orun {

class CConfigurationTextSink final : public IConfigurationSink {
 public:
  static constexpr std::size_t kMaxLineChars = 199;

  // Lines are appended to text (the caller clears it for a new file).
  explicit CConfigurationTextSink(std::u16string& text) : m_text(text) {}

  // The byte-order mark; call first.
  void BeginFile();
  // The last line, "[EOF]".
  void EndFile();
  void EmptyLine();

  void BeginSection(ConfigText name) override;
  void EndSection() override;
  void Key(std::string_view key, const ConfigValue& value, KeyUse use = KeyUse::Both) override;
  void Selector(std::string_view key, const SelectorLineView& line) override;
  // The file keeps party-line membership in the members' selector lists only.
  void PartyLineMember(std::int16_t, ConfigText) override {}
  bool ShowsPartyLineMembers() const override { return false; }

  // The bytes of the text so far, little-endian UTF-16.
  std::string_view Bytes() const;

 private:
  void PutAscii(std::string_view ascii);
  void PutText(const ConfigText& text);
  void PutQuoted(const ConfigText& text);
  // A plain text or a reference: quoted only when it must be.
  void PutReference(const ConfigText& text);
  void PutKey(std::string_view key);
  void PutValue(const ConfigValue& value);
  void EndLine();

  std::u16string& m_text;
  char16_t m_line[kMaxLineChars];
  std::size_t m_lineLength = 0;
};

}  // namespace orun
