#pragma once
// The geo-mapping key: writes the self-submitting login page as
// "__GeoMapping__.html" (mode 0600) in a private folder (0700, made at the
// first press under $XDG_RUNTIME_DIR, else the temporary folder; removed
// with this object), opens it in the default browser and deletes it 10 s
// later (timer 10006), so the login name and password sit in no file that
// others may read, and in this one only briefly. A second press rewrites
// the page and starts the 10 s again.
//
// Threads: the user-interface thread only (timer and browser reports too).
#include <functional>
#include <memory>
#include <string>

#include "deskset/GeoMappingPageText.h"
#include "deskset/IGeoMappingKey.h"
#include "deskset/IUiTimerFactory.h"

namespace orun {

class CGeoMappingPage final : public IGeoMappingKey {
 public:
  static constexpr int kDeleteTimerId = 10006;
  static constexpr int kDeleteDelayMs = 10000;  // long enough for the browser to read it
  static constexpr const char* kFileName = "__GeoMapping__.html";

  using LoginReader = std::function<GeoMappingLogin()>;

  // timers must outlive the object.
  CGeoMappingPage(IUiTimerFactory& timers, LoginReader readLogin);
  ~CGeoMappingPage() override;
  CGeoMappingPage(const CGeoMappingPage&) = delete;
  CGeoMappingPage& operator=(const CGeoMappingPage&) = delete;

  // Command 33017. Failures are traced and leave nothing behind.
  void Activate() override;

  // The page's path while it exists, else empty; the private folder.
  const std::string& PagePath() const { return m_pagePath; }
  const std::string& Folder() const { return m_folder; }

 private:
  bool EnsureFolder();
  bool WritePage(const std::string& path, const std::string& page);
  void DeletePage();

  std::unique_ptr<IUiTimer> m_deleteTimer;
  LoginReader m_readLogin;
  std::string m_folder;
  std::string m_pagePath;
};

}  // namespace orun
