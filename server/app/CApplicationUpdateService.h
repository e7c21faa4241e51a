#pragma once
// The primary Crossbar's software-update service: reads the update table from
// "ApplicationUpdate.txt", re-reads it within 5 seconds of a change, tells a
// connecting program whether an update exists for it and answers its update
// requests (3, 5, 7) from the component files. A secondary gets no file
// name and offers nothing.
//
// One and the same entry (the first valid, enabled one for the program whose
// range holds its version) gives the offer, the version reported and the
// files served.
//
// Threads: ReadApplicationUpdateFile and CheckApplicationUpdateFileChanged on
// the application thread; the rest on connection threads. A reload builds the
// new table aside and publishes it whole.
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>
#include <string>

#include "common/base/CTimeout.h"
#include "common/net/ClientServerMessages.h"
#include "platform/File.h"
#include "server/app/ApplicationUpdateFile.h"
#include "server/services/ApplicationUpdateService.h"

namespace orun {

class CApplicationUpdateService final : public IApplicationUpdateService {
 public:
  static constexpr std::uint32_t kRecheckMs = 5000;
  static constexpr std::uint16_t kFailedBlock = 0xFFFF;

  // Empty names (a secondary): no table, no updates.
  void SetUpdateFile(const std::string& updateFolder, const std::string& fileName);
  // 0, or an HRESULT-style error (the table is then empty).
  std::int32_t ReadApplicationUpdateFile();
  // True when the file changed and was read again.
  bool CheckApplicationUpdateFileChanged();

  bool IsUpdateAvailable(std::uint32_t applicationId, std::uint32_t packedVersion) override;
  void AnswerRequest(const std::string& peerText, std::uint16_t id, const std::uint8_t* payload, int length,
                     std::uint32_t peerVersion, CMessageFifo& queue) override;

  // The package version of the program's first entry in range; 0 when none.
  std::uint32_t GetComponentVersion(std::uint32_t applicationId, std::uint32_t peerVersion) const;
  ApplicationInfoResponsePayload GetApplicationUpdateInfo(std::uint32_t applicationId, std::uint32_t peerVersion) const;
  ApplicationComponentInfoResponsePayload GetComponentInfo(std::uint32_t applicationId, std::uint16_t index,
                                                           std::uint32_t peerVersion) const;
  // The block's bytes; false (traced) when the block cannot be read.
  bool GetComponentData(std::uint32_t applicationId, std::uint16_t index, std::uint16_t block,
                        std::uint32_t peerVersion, std::vector<std::uint8_t>& data) const;

  std::shared_ptr<const UpdateTable> Table() const { return m_table.load(std::memory_order_acquire); }

 private:
  // The entry serving a program of this version, or null.
  static const UpdateEntry* FindEntry(const UpdateTable& table, std::uint32_t applicationId, std::uint32_t version);
  std::uint32_t EntryVersion(const UpdateEntry& entry) const;

  std::string m_folder;
  std::string m_fileName;
  std::atomic<std::shared_ptr<const UpdateTable>> m_table{std::make_shared<const UpdateTable>()};
  CTimeout m_recheck;
  FileStamp m_lastStamp;
};

}  // namespace orun
