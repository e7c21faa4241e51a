/*
 * Turns stored matrix names and function alphas into configuration entries once changes have been
 * quiet for kImportDelayMs. ImportAlphas polls the store's change flags, restarts the delay on a
 * new change, and when the delay has run out hands over to ImportNames for the system names and to
 * ImportType for the labels of a changed matrix and type. The flags steer the work and are
 * consumed on the way, so nothing is imported twice for one change. MsUntilDue tells a caller how
 * long it may wait before the next pass matters.
 */
#include "server/links/CTelexAlphasImport.h"

#include <algorithm>
#include <string>

#include "common/log/Trace.h"
#include "common/records/RecordFields.h"
#include "platform/Clock.h"
#include "platform/Text.h"
#include "server/config/CConfigurationData.h"
#include "server/config/CLabelEditor.h"
#include "server/links/CTelexAlphas.h"

namespace orun {
namespace {

const std::uint32_t kTraceCodeTrunking = TraceCode(kTraceTelexTrunking);

std::string TrimmedRight(std::u16string text) {
  while (!text.empty() && (text.back() == u' ' || text.back() == 0)) text.pop_back();
  return Utf16ToUtf8(text);
}

}  // namespace

bool CTelexAlphasImport::ImportAlphas(CConfigurationData& config) {
  const std::uint64_t now = m_clock.NowMs();
  // A new change restarts the delay even when it is already running. With changes seen at 5000 and
  // 5600 ms, a pass at 6000 finds 400 ms elapsed and returns, and the import runs on the first
  // pass at or after 6600.
  if (m_store.TakeAnyChange()) {
    m_delayRunning = true;
    m_delayStartMs = now;
  }
  if (!m_delayRunning || now - m_delayStartMs < kImportDelayMs) return false;
  m_delayRunning = false;
  if (m_store.TakeNamesChanged()) ImportNames(config);
  if (m_store.TakeAlphasChanged()) {
    // The loop stops before this server's own slot: its alphas are sent out by the link, not
    // imported as RTS labels.
    for (int matrix = 0; matrix < kOwnMatrixSlot; ++matrix) {
      tagMatrixAlphas& m = m_store.Matrix(matrix);
      if (!m.matrixChanged) continue;
      m.matrixChanged = 0;
      for (int type = 0; type < kTelexFunctionTypes; ++type) {
        if (!m.typeChanged[type]) continue;
        m.typeChanged[type] = 0;
        ImportType(config, matrix, type);
      }
    }
  }
  return true;
}

std::uint64_t CTelexAlphasImport::MsUntilDue() const {
  if (!m_delayRunning) return UINT64_MAX;
  // Started at 5000 and asked at 5400, the answer is 600. Once the delay has passed it is 0, since
  // the unsigned subtraction would wrap.
  const std::uint64_t elapsed = m_clock.NowMs() - m_delayStartMs;
  return elapsed >= kImportDelayMs ? 0 : kImportDelayMs - elapsed;
}

void CTelexAlphasImport::ImportNames(CConfigurationData& config) {
  for (int matrix = 0; matrix < kTelexMatrices; ++matrix) {
    const std::u16string name(m_store.Matrix(matrix).name, std::char_traits<char16_t>::length(m_store.Matrix(matrix).name));
    const std::string trimmed = TrimmedRight(name.substr(0, 8));
    if (trimmed.empty()) {
      // Unnamed: its entry, when it has one, is emptied (and the list saved).
      (void)config.ClearSystem(kSystemRts, matrix);
      continue;
    }
    config.SetSystemName(kSystemRts, matrix, trimmed);
    if (matrix == kOwnMatrixSlot) config.SetSystemName(kSystemLocal, 0, trimmed);
  }
}

void CTelexAlphasImport::ImportType(CConfigurationData& config, int matrix, int type) {
  TraceInfo(kTraceCodeTrunking, "[Telex Trunking]: Updating Alphas in Orun Configuration ... Matrix: %d, Function Type: %d",
            matrix, type);
  const tagMatrixAlphas& m = m_store.Matrix(matrix);
  const bool ignoreUnicode = TestFlag(config.System().Options().flags, kIgnore8CharacterUnicodeAlphas);
  // The count is the total that a checksum message announced, stored as received, so it is capped
  // before it serves as an index bound: 3000 becomes 1024.
  const int count = std::min<int>(static_cast<int>(m.functionCounts[type]), kTelexFunctionsPerType);
  CLabelEditor editor(config);
  for (int index = 0; index < count; ++index) {
    int label = config.GetLabelId(kSystemRts, matrix, type, index);
    const char16_t* unicode = m.alpha8U[type][index];
    // Eight zero code units mark a deleted function. Eight spaces do not: they give a label with
    // an empty long name.
    const bool deleted = std::all_of(unicode, unicode + 8, [](char16_t c) { return c == 0; });
    if (deleted) {
      if (label < 0) continue;
      TraceInfo(kTraceCodeTrunking, "[Telex Trunking]: Delete Label ID %d ... Matrix Index %d, Function Type: %d, Label Index %d:",
                label, matrix, type, index);
      editor.DeleteLabelAndReferences(label);
      continue;
    }
    const std::string longName = ignoreUnicode ? std::string() : TrimmedRight(std::u16string(unicode, 8));
    std::u16string wideShort(m.alpha4[type][index], m.alpha4[type][index] + 4);
    // Where char is signed, 0xE9 widens to 0xFFE9; the cast brings it back to 0xE9 before the
    // conversion to UTF-8.
    for (char16_t& c : wideShort) c = static_cast<unsigned char>(c);  // 8-bit text widened
    const std::string shortName = TrimmedRight(wideShort);
    if (label < 0) {
      label = config.AllocateLabel(kSystemRts, matrix, type, index);
      if (label < 0) {
        TraceError(kTraceCodeTrunking, "[Telex Trunking] ERROR: No label left for Matrix %d, Function Type: %d, Index: %d",
                   matrix, type, index);
        continue;
      }
      config.SetExternalNameLong(label, longName);
      config.SetExternalNameShort(label, shortName);
      TraceInfo(kTraceCodeTrunking,
                "[Telex Trunking]: Adding Label ID %d Telex Alpha ... Label Category: %d, System Index: %d, Label Index: "
                "%d, Ext Name Long: %s, Ext Name Short: %s",
                label, kSystemRts, matrix, index, longName.c_str(), shortName.c_str());
    } else {
      const std::string oldLong = config.GetExternalNameLong(label, false);
      const std::string oldShort = config.GetExternalNameShort(label, false);
      if (oldLong != longName) {
        TraceInfo(kTraceCodeTrunking, "[Telex Trunking]: Changing Label ID %d External Name (Long) from '%s' to '%s'", label,
                  oldLong.c_str(), longName.c_str());
        config.SetExternalNameLong(label, longName);
      }
      if (oldShort != shortName) {
        TraceInfo(kTraceCodeTrunking, "[Telex Trunking]: Changing Label ID %d External Name (Short) from '%s' to '%s'", label,
                  oldShort.c_str(), shortName.c_str());
        config.SetExternalNameShort(label, shortName);
      }
    }
    // Bit 1 of the restrictions goes to selector restriction 0 and bit 0 to restriction 1, so a
    // value of 2 sets the first and clears the second. Both are written for new and existing
    // labels alike.
    config.SetSelectorAssignmentRestriction(label, 0, (m.restrictions[type][index] & 2) != 0);
    config.SetSelectorAssignmentRestriction(label, 1, (m.restrictions[type][index] & 1) != 0);
  }
}

}  // namespace orun
