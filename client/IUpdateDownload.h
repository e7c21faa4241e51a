#pragma once
// What the update dialog sees of an offered update and its download: the
// user-interface thread's side of the server connection handler's update
// part. The dialog's logic (CUpdateDialogLogic) reads it on every tick;
// tests give it a fake.
//
// Threads: every method is called from the user-interface thread; the
// getters read values the connection thread writes.
#include <cstdint>
#include <string>

namespace orun {

class IUpdateDownload {
 public:
  virtual ~IUpdateDownload() = default;

  virtual bool IsConnected() const = 0;
  // The offer asks the operator before downloading.
  virtual bool IsConfirmationRequired() const = 0;
  // true: download the offered package; false: decline it and log in.
  virtual void SetUserDecision(bool download) = 0;
  virtual void CancelDownload() = 0;
  virtual bool IsDownloadFinished() const = 0;
  virtual bool IsDownloadSuccessful() const = 0;
  // The component being fetched now: its file name and announced size.
  virtual void GetCurrentComponent(std::string& name, std::uint32_t& bytes) const = 0;
  virtual std::uint32_t GetBlockCount() const = 0;
  virtual std::uint32_t GetBlocksReceived() const = 0;
  // After a successful download only: checks every component against its
  // announced size and starts the installer. False (traced) when it cannot.
  virtual bool LaunchUpdateInstaller() = 0;
  // Deletes a finished download that will not be launched.
  virtual void DiscardDownload() = 0;
};

}  // namespace orun
