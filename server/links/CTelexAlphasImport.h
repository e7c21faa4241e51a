#pragma once
// The remote matrices' names and alphas into the configuration: matrix names
// become RTS system names, each function with an alpha becomes (or renames)
// a label of the RTS category, each deleted function loses its label with
// every selector showing it. The import runs 1 s after the last change the
// Trunk Master reported, so a burst of alpha messages leads to one import.
//
// Threads: the trunking thread, holding the configuration's edit lock
// around Import.
#include <cstdint>

namespace orun {

class CConfigurationData;
class CTelexAlphas;
class IClock;

class CTelexAlphasImport {
 public:
  static constexpr std::uint64_t kImportDelayMs = 1000;

  CTelexAlphasImport(CTelexAlphas& store, const IClock& clock) : m_store(store), m_clock(clock) {}

  // Each on-line pass; true when it imported.
  bool ImportAlphas(CConfigurationData& config);
  // Milliseconds until a waiting import is due (0: due); none waiting: UINT64_MAX.
  std::uint64_t MsUntilDue() const;

 private:
  void ImportNames(CConfigurationData& config);
  void ImportType(CConfigurationData& config, int matrix, int type);

  CTelexAlphas& m_store;
  const IClock& m_clock;
  bool m_delayRunning = false;
  std::uint64_t m_delayStartMs = 0;
};

}  // namespace orun
