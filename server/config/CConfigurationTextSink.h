#pragma once
// Writes sink calls as the lines of SystemConfiguration.txt into a fixed
// UTF-16 buffer: byte-order mark, "[name]" headers, keys padded to 50
// columns then "= " and the value, CR LF after every line, "[EOF]" last.
// A line longer than 199 characters is cut there (never inside a surrogate
// pair).
//
// The text never runs past the buffer: once a line does not fit, nothing
// more is stored, Overflowed() turns true and NeededBytes() goes on counting
// what the whole text would take, so the caller can refuse the write and say
// how large the configuration has grown. No allocation per line.
//
// Threads: one writer at a time; the buffer belongs to the caller.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "server/config/IConfigurationSink.h"

namespace orun {

class CConfigurationTextSink final : public IConfigurationSink {
 public:
  static constexpr std::size_t kMaxLineChars = 199;

  // capacityUnits: char16_t units of buffer (the byte-order mark included).
  CConfigurationTextSink(char16_t* buffer, std::size_t capacityUnits);

  // The byte-order mark; call first.
  void BeginFile();
  // The last line, "[EOF]".
  void EndFile();
  void EmptyLine();

  void BeginSection(ConfigText name) override;
  void EndSection() override;
  void Key(std::string_view key, const ConfigValue& value, KeyUse use = KeyUse::Both) override;
  void Selector(std::string_view key, const SelectorLineView& line) override;

  bool Overflowed() const { return m_overflowed; }
  // Bytes the whole text takes (or would take, after an overflow).
  std::uint64_t NeededBytes() const { return m_neededUnits * 2; }
  // The bytes stored so far, little-endian UTF-16.
  std::string_view Bytes() const;

 private:
  void PutAscii(std::string_view ascii);
  void PutText(const ConfigText& text);
  void PutKey(std::string_view key);
  void PutValue(const ConfigValue& value);
  void EndLine();

  char16_t* m_buffer;
  std::size_t m_capacity;
  std::size_t m_used = 0;
  std::uint64_t m_neededUnits = 0;
  bool m_overflowed = false;
  char16_t m_line[kMaxLineChars];
  std::size_t m_lineLength = 0;
};

}  // namespace orun
