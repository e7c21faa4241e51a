#pragma once
// What the device list's logic shows and asks through its window.
//
// Threads: the user-interface thread.
#include <cstdint>
#include <string>
#include <vector>

#include "client/IUpdateDialogView.h"

namespace orun {

class IUpdateDownload;

struct PortlinkRow {
  int device = -1;  // the row's item data
  std::string loginName;
  std::string talkListenName;
  std::string status;
  std::uint32_t colour = 0;  // 0x00BBGGRR
  bool operator==(const PortlinkRow&) const = default;
};

struct PortlinkButtons {
  bool edit = false;
  bool remove = false;
  bool login = false;  // the selected device's, and "Login Automatically"
  bool automaticLogin = false;  // the check box's state
  bool statistics = false;
  bool add = false;
  bool loginAll = false;
  bool operator==(const PortlinkButtons&) const = default;
};

class IPortlinkDlgView {
 public:
  virtual ~IPortlinkDlgView() = default;
  // The rows, in their sorted order, after rows came, went or moved.
  virtual void ShowRows(const std::vector<PortlinkRow>& rows) = 0;
  // One row's text or colour changed.
  virtual void ShowRow(int index, const PortlinkRow& row) = 0;
  // -1: none.
  virtual void SelectRow(int index) = 0;
  virtual void ShowButtons(const PortlinkButtons& buttons) = 0;
  // A Yes/No question titled "Orun Portlink"; true for Yes.
  virtual bool Ask(const std::string& question) = 0;
  // The network settings dialog, modal.
  virtual void RunNetworkSettings() = 0;
  // The update dialog of a device's login, modal.
  virtual UpdateDialogResult RunUpdateDialog(IUpdateDownload& download) = 0;
  // An update's installer was started: the program ends.
  virtual void Quit() = 0;
};

}  // namespace orun
