/*
 * Replaces the system options, the user-interface settings and the members of a fixed group with
 * blocks of bytes from a caller. Each public setter that takes a block has IsBlockAcceptable check
 * it first, then stores it, marks the change and asks for a save. A shorter block changes only the
 * start of its record.
 */
#include "server/config/CSystemRecordEditor.h"

#include <algorithm>
#include <cstring>

#include "common/records/ClientTypes.h"
#include "common/log/Trace.h"
#include "common/records/BlockCheck.h"
#include "server/config/FileChecksum.h"
#include "server/config/LocalClients.h"

namespace orun {

bool CSystemRecordEditor::SetSystemOptions(const void* block, std::size_t size) {
  if (!IsBlockAcceptable("System options", block, size, sizeof(tagSystemOptions))) return false;
  // Starts from the present options, so a block of 100 bytes replaces the first 100 and the rest
  // keep their values.
  tagSystemOptions incoming = m_config.System().Options();
  if (size > 0) std::memcpy(&incoming, block, size);
  StoreSystemOptions(incoming, true);
  return true;
}

// The port bases are compared before the copy, since afterwards the old one is gone. The incoming
// record must therefore be a separate one: editing Options() in place and passing it here would
// hide a changed base and make memcpy copy a record onto itself.
void CSystemRecordEditor::StoreSystemOptions(const tagSystemOptions& incoming, bool mark) {
  tagSystemOptions& options = m_config.System().Options();
  if (incoming.rtpAudioPortBase != options.rtpAudioPortBase) {
    // Ports handed out from the old base are given out again from the new one.
    ForEachLocalClient(m_config, [&](int client, std::int16_t) { (void)m_config.SetRtpAudioPort(client, 0); });
    m_config.ResetLastRtpPort();
  }
  std::memcpy(&options, &incoming, sizeof options);
  if (mark) m_config.NotifyChange(ChangeItem::SystemOptions, -1);
  m_config.ScheduleSave(kSaveDelayEditMs);
}

bool CSystemRecordEditor::SetUserInterfaceSettings(const void* block, std::size_t size) {
  if (!IsBlockAcceptable("User-interface settings", block, size, sizeof(tagUserInterfaceSettings))) return false;
  std::memcpy(&m_config.System().UserInterface(), block, size);
  m_config.NotifyChange(ChangeItem::UserInterfaceSettings, -1);
  m_config.ScheduleSave(kSaveDelayEditMs);
  ForEachLocalClient(m_config, [&](int client, std::int16_t) {
    if (IsPanelType(m_config.ClientTypeOf(client))) m_config.ClientFlags().Set(ClientFlag::UserInterfaceSettings, client);
  });
  return true;
}

bool CSystemRecordEditor::SetUserInterfaceSettingsWithChecksums(const void* block, std::size_t size,
                                                                const std::string& folder) {
  if (!SetUserInterfaceSettings(block, size)) return false;
  // Selector background, window background, logo.
  constexpr int kFileOrder[kUserInterfaceFileCount] = {1, 0, 2};
  for (int file : kFileOrder) {
    tagUserInterfaceFile& entry = m_config.System().UserInterface().files[file];
    // A checksum that is already set is kept, so only files whose sum is still 0 are read from the
    // folder.
    if (IsWideFieldEmpty(entry.fileName) || entry.checksum != 0) continue;
    entry.checksum = FileByteSum16(folder, WideFieldToUtf8(entry.fileName));
  }
  return true;
}

bool CSystemRecordEditor::SetFixedGroupMembers(int group, const void* block, std::size_t size) {
  CBitSet* members = m_config.Memberships().FixedGroup(group);
  if (!members) {
    TracePrint("***ERROR*** Members of fixed group %d ignored: no such group", group);
    return false;
  }
  if (!IsBlockAcceptable("Fixed group members", block, size, members->GetByteCount())) return false;
  // Bit by bit: data processing tests these bits while they change.
  const auto* bytes = static_cast<const std::uint8_t*>(block);
  // Bits beyond the block keep their value: a block of 2 bytes decides clients 0 to 15 and leaves
  // the others as they are.
  const std::size_t bits = std::min<std::size_t>(size * 8, members->GetBitCount());
  bool changed = false;
  for (std::size_t bit = 0; bit < bits; ++bit) {
    // The lowest bit of a byte comes first: client 10 is bit 2 of byte 1, the one with value 4.
    const bool value = (bytes[bit / 8] >> (bit % 8)) & 1u;
    if (members->TestBit(static_cast<std::uint16_t>(bit)) == value) continue;
    members->SetBitValue(static_cast<std::uint16_t>(bit), value);
    changed = true;
  }
  // The same members again change nothing, not even the time of the last edit.
  if (!changed) return true;
  m_config.ScheduleSave(kSaveDelayEditMs);
  m_config.MarkMember(ChangeItem::FixedGroup, group);
  return true;
}

}  // namespace orun
