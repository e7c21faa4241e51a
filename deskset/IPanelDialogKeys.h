#pragma once
// The panel's configuration (32858) and options (32859) keys: each runs its
// dialog modally; what the window does afterwards (key reset, audio restart,
// refresh) is the window's. Until they are built they do nothing.
//
// Threads: the user-interface thread only.

namespace orun {

// What the options dialog changed; the requests for the server are sent.
struct OptionsDialogOutcome {
  bool displayChanged = false;  // HIDE_DISABLED_SELECTORS or HIDE_SELECTOR_LEGENDS
  bool audioChanged = false;    // AUDIO_ECHO_CANCELLATION or AUDIO_ENCODE_SAMPLE_RATE
  bool operator==(const OptionsDialogOutcome&) const = default;
};

class IPanelDialogKeys {
 public:
  virtual ~IPanelDialogKeys() = default;
  virtual void RunConfigurationDialog() {}
  virtual OptionsDialogOutcome RunOptionsDialog() { return {}; }
};

}  // namespace orun
