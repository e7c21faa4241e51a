#include "server/config/CConfigurationDataFile.h"

#include <algorithm>
#include <cerrno>
#include <tuple>

#include "common/ActivityLog.h"
#include "common/CLogFile.h"
#include "common/Trace.h"
#include "platform/File.h"
#include "platform/LocalTime.h"
#include "server/config/CConfigurationTextSink.h"
#include "server/config/CLabelReferences.h"
#include "server/config/CLabelSectionWriter.h"
#include "server/config/CSystemSectionsWriter.h"

namespace orun {
namespace {

constexpr std::size_t kTextBufferUnits = CConfigurationDataFile::kTextBufferBytes / sizeof(char16_t);

}  // namespace

CConfigurationDataFile::CConfigurationDataFile(std::string soundFolder, std::string filePath)
    : CConfigurationData(std::move(soundFolder)), m_filePath(std::move(filePath)) {
  m_order.reserve(kMaxLabels);
}

CConfigurationDataFile::~CConfigurationDataFile() = default;

char16_t* CConfigurationDataFile::TextBuffer() {
  // Left uninitialised: only the part a save or a read fills is ever touched.
  if (!m_text) m_text.reset(new char16_t[kTextBufferUnits]);
  return m_text.get();
}

void CConfigurationDataFile::SortLabels() {
  m_order.clear();
  const tagLabelInfo* records = Records();
  for (int slot = 0; slot < RecordCount(); ++slot) {
    if (records[slot].labelId != kNoLabel) m_order.push_back(slot);
  }
  const auto key = [records](int slot) {
    const tagLabelInfo& r = records[slot];
    return std::make_tuple(r.systemType, r.systemIndex, r.labelCategory, r.labelIndex, r.labelId);
  };
  std::sort(m_order.begin(), m_order.end(), [&key](int a, int b) { return key(a) < key(b); });
}

void CConfigurationDataFile::RenderFile(CConfigurationTextSink& text) {
  const CLabelReferences references(*this);
  const CSystemSectionsWriter system(*this);
  const CLabelSectionWriter labels(*this, references);

  text.BeginFile();
  system.WriteFileInformation(text);
  system.WriteSystemSettings(text);
  system.WriteExternalSystems(text);
  system.WriteUserInterfaceSettings(text);
  labels.WriteDefaultsSection(text);
  SortLabels();
  for (const int slot : m_order) labels.WriteLabelSection(text, Records()[slot].labelId, true);
  text.EndFile();
}

std::int32_t CConfigurationDataFile::WriteFile() {
  CConfigurationTextSink text(TextBuffer(), kTextBufferUnits);
  RenderFile(text);

  const unsigned long long bytes = text.NeededBytes();
  if (text.Overflowed()) {
    LogActivity("***ERROR*** Configuration Data exceeds maximum size (%llu > %zu)!", bytes, kTextBufferBytes);
    TracePrint("ERROR: Configuration file %s not updated: the configuration does not fit %zu bytes",
               m_filePath.c_str(), kTextBufferBytes);
    return HresultFromErrno(EFBIG);
  }
  if (bytes > kTextWarningBytes) {
    // The text holds a '%': it is an argument, never a format.
    LogActivity("%s", "***WARNING*** Configuration Data within 10% of maximum size!");
  }

  m_lastArchivePath.clear();
  if (m_archiveRequested.exchange(false, std::memory_order_acq_rel)) {
    m_archive.KeepCopy(m_filePath, LocalTimeNow(), &m_lastArchivePath);
  }

  std::string error;
  if (!WriteFileAtomic(m_filePath, text.Bytes(), &error)) {
    const int cause = errno;
    TracePrint("ERROR: Unable to open configuration file for writing: %s (%s)", m_filePath.c_str(), error.c_str());
    return HresultFromErrno(cause != 0 ? cause : EIO);
  }
  TracePrint("Successfully updated configuration file %s ... ", m_filePath.c_str());
  return 0;
}

void CConfigurationDataFile::WriteSystemSettings(IConfigurationSink& sink) const {
  CSystemSectionsWriter(*this).WriteSystemSettings(sink);
}

bool CConfigurationDataFile::WriteLabelSection(int label, IConfigurationSink& sink, bool full) const {
  const CLabelReferences references(*this);
  const CLabelSectionWriter writer(*this, references);
  if (label == kDefaultRecord) {
    writer.WriteDefaultsSection(sink);
    return true;
  }
  return writer.WriteLabelSection(sink, label, full);
}

std::string CConfigurationDataFile::GetLabelReference(int label) const {
  return CLabelReferences(*this).Of(label).Utf8();
}

}  // namespace orun
