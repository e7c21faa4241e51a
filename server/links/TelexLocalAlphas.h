#pragma once
// This server's own alphas (slot 31 of the alphas store), from the labels of
// its clients (function type 0) and party lines (type 1): names upper-cased
// by ASCII rules and padded with blanks; characters beyond Latin-1 become
// '?' in the 8-bit alphas.
//
// Threads: the trunking thread, holding the configuration's read lock (the
// change tracker's marks are atomics of its own slot).
namespace orun {

class CConfigurationData;
class CTelexAlphas;
class ITelexRequestSender;

// False (nothing written) when the label is no local client or party line.
bool UpdateLocalAlpha(const CConfigurationData& config, CTelexAlphas& store, int label);
void UpdateAllLocalAlphas(const CConfigurationData& config, CTelexAlphas& store);
// Each on-line pass: the local clients and party lines whose labels changed
// since the last pass (the trunking slot of the change tracker, which the
// trunking thread observes) are updated and sent, one record each.
void SendChangedLocalAlphas(CConfigurationData& config, CTelexAlphas& store, ITelexRequestSender& sender);

}  // namespace orun
