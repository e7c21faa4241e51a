/*
 * Turns a key press into a login page that exists only briefly. Activate builds the page from a
 * fresh read of the login, has it written into the private folder, gives it to the desktop to open
 * and starts the delete timer. The folder is made once and reused by later presses, while
 * m_pagePath is set only after a complete write and cleared by DeletePage.
 */
#include "deskset/CGeoMappingPage.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/log/Trace.h"
#include "platform/CNewFile.h"
#include "platform/DesktopOpen.h"
#include "platform/PrivateFolder.h"

namespace orun {

CGeoMappingPage::CGeoMappingPage(IUiTimerFactory& timers, LoginReader readLogin)
    : m_deleteTimer(timers.CreateTimer([this] { DeletePage(); })), m_readLogin(std::move(readLogin)) {}

CGeoMappingPage::~CGeoMappingPage() {
  // Stopped before anything else goes, because its callback runs DeletePage on this object.
  m_deleteTimer->Stop();
  if (!m_folder.empty()) RemoveFolderTree(m_folder);
}

bool CGeoMappingPage::EnsureFolder() {
  if (!m_folder.empty()) return true;
  int error = 0;
  m_folder = CreatePrivateRuntimeFolder("orun-geomapping-", &error);
  if (m_folder.empty()) {
    TracePrint("CDesksetDlg::ActivateGeoMapping: no private folder for the page: %s", std::strerror(error));
  }
  return !m_folder.empty();
}

bool CGeoMappingPage::WritePage(const std::string& path, const std::string& page) {
  // The folder is ours alone: the old page goes, a new private file takes its place.
  if (std::remove(path.c_str()) != 0 && errno != ENOENT) {
    TracePrint("CDesksetDlg::ActivateGeoMapping: the old page cannot be replaced: %s", std::strerror(errno));
    return false;
  }
  CNewFile file;
  int error = file.Create(path);
  if (error == 0) error = file.Write(page.data(), page.size());
  // Close runs even after a failed create or write, but its error counts only if nothing failed
  // earlier, so the trace names the first cause.
  const int closeError = file.Close();
  if (error == 0) error = closeError;
  if (error == 0) return true;
  TracePrint("CDesksetDlg::ActivateGeoMapping: the page cannot be written: %s", std::strerror(error));
  std::remove(path.c_str());
  return false;
}

void CGeoMappingPage::Activate() {
  const std::optional<std::string> page = BuildGeoMappingPage(m_readLogin());
  if (!page) {
    TracePrint("CDesksetDlg::ActivateGeoMapping: the page would pass %zu bytes; not written", kMaxGeoMappingPageBytes);
    return;
  }
  if (!EnsureFolder()) return;
  const std::string path = m_folder + "/" + kFileName;
  if (!WritePage(path, *page)) {
    // An earlier press may have left a running timer and a page that could not be replaced; this
    // ends both.
    DeletePage();
    return;
  }
  m_pagePath = path;
  // The callback captures nothing, so a late report does not depend on this object.
  OpenWithDesktop(path, [](int result) {
    TracePrint("CDesksetDlg::ActivateGeoMapping: Open browser failed: %d", result);
  });
  m_deleteTimer->Start(kDeleteDelayMs);
}

void CGeoMappingPage::DeletePage() {
  m_deleteTimer->Stop();
  if (!m_pagePath.empty()) std::remove(m_pagePath.c_str());
  m_pagePath.clear();
}

}  // namespace orun
