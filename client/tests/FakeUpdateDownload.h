/*
 * Stands in for a download by answering from plain members that a test sets beforehand and reads
 * afterwards. Calls leave a trace in a member but do not drive the other answers, so a test must
 * set the progress and the outcome itself.
 */
#pragma once
// A download the update dialog can follow without a server: every value is
// a public member the test sets, every call is counted.
#include <cstdint>
#include <optional>
#include <string>

#include "client/IUpdateDownload.h"

namespace orun::test {

class CFakeDownload final : public IUpdateDownload {
 public:
  bool connected = true;
  bool prompt = true;
  // Empty means that the user has not been asked or has not answered, which differs from a stored
  // false, a refusal.
  std::optional<bool> decision;
  bool cancelled = false;
  bool finished = false;
  bool succeeded = false;
  std::string name;
  std::uint32_t bytes = 0;
  std::uint32_t blockCount = 10;
  std::uint32_t blocksReceived = 0;
  bool launchWorks = true;
  int launches = 0;
  int discards = 0;

  bool IsConnected() const override { return connected; }
  bool IsConfirmationRequired() const override { return prompt; }
  void SetUserDecision(bool download) override { decision = download; }
  // Just records the request: connected and finished keep their values until the test changes
  // them.
  void CancelDownload() override { cancelled = true; }
  bool IsDownloadFinished() const override { return finished; }
  bool IsDownloadSuccessful() const override { return succeeded; }
  void GetCurrentComponent(std::string& n, std::uint32_t& b) const override {
    n = name;
    b = bytes;
  }
  std::uint32_t GetBlockCount() const override { return blockCount; }
  std::uint32_t GetBlocksReceived() const override { return blocksReceived; }
  bool LaunchUpdateInstaller() override {
    // Counted before the result is returned, so a failed launch counts as well.
    ++launches;
    return launchWorks;
  }
  void DiscardDownload() override { ++discards; }
};

}  // namespace orun::test
