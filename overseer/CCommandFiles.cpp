/*
 * Keeps a list of command files in step with a folder and runs their commands one request at a
 * time. A scan loads new and changed files through CCommandFile; three maps, keyed by file name,
 * hold the stamp at which a file was skipped, unreadable or undeletable, so that one version is
 * not traced or run over and over. A processing pass takes the next request from the first valid
 * due file, and m_inFlight holds further passes back until the reply callback clears it. That
 * callback sends the update and starts the next pass itself.
 */
#include "overseer/CCommandFiles.h"

#include <strings.h>

#include <cstdio>
#include <utility>

#include "common/log/Trace.h"
#include "overseer/CommandFileTime.h"
#include "platform/FolderFiles.h"

namespace orun {
namespace {

constexpr std::uint32_t kCode = TraceCode(kTraceOverseerHandler);

bool IsCommandFileName(const std::string& name) {
  // The size test keeps the offset from going below zero and refuses a bare ".txt": "a.TXT" has 5
  // characters and passes, ".txt" has 4 and does not.
  return name.size() > 4 && strcasecmp(name.c_str() + name.size() - 4, ".txt") == 0;
}

}  // namespace

CCommandFiles::CCommandFiles(std::string folder, IConsoleViewLink& link, CConsoleStore& store,
                             std::function<LocalTime()> now)
    : m_folder(std::move(folder)), m_link(link), m_store(store), m_now(std::move(now)) {}

CCommandFiles::~CCommandFiles() {
  // The reply callback captures this and a raw pointer to a file in m_files, so the request is
  // cancelled before either goes away.
  m_link.Cancel(this);
  for (const auto& file : m_files)
    TraceDetail(kCode, "~CCommandFiles: '%s', '%s', &: %p", file->Name().c_str(), file->Description().c_str(),
                static_cast<const void*>(file.get()));
}

std::string CCommandFiles::DefaultFolder() { return ClientDataFolder("overseer") + "Command Files/"; }

bool CCommandFiles::HasCommandFolder() const { return FolderExists(m_folder); }

CCommandFile* CCommandFiles::Find(const std::string& name) {
  for (const auto& file : m_files)
    if (file->Name() == name) return file.get();
  return nullptr;
}

bool CCommandFiles::Load(CCommandFile& file) {
  std::string error;
  // Only the first 20,000 bytes count, whatever the file's size.
  const std::optional<std::string> bytes = ReadFileStart(m_folder + file.Name(), CCommandFile::kMaxBytes, &error);
  if (!bytes) {
    // Tried again at every scan, traced once per version of the file.
    auto [it, added] = m_unreadable.try_emplace(file.Name(), file.Stamp());
    // try_emplace leaves an existing entry as it is, so a stored stamp that differs marks a new
    // version, which is traced again.
    if (added || it->second != file.Stamp())
      TraceWarning(kCode, "CCommandFile::CreateFile: ERROR: Unable to open command file for reading: %s",
                   error.c_str());
    it->second = file.Stamp();
    return false;
  }
  m_unreadable.erase(file.Name());
  file.SetText(*bytes);
  file.Check(m_store, m_now());
  return true;
}

void CCommandFiles::Insert(std::unique_ptr<CCommandFile> file) {
  const std::int64_t due = DueSeconds(file->DueTime());
  // Equal times are passed over too: with 100, 200 and 300 in the list, a new 200 lands between
  // 200 and 300.
  auto at = m_files.begin();
  while (at != m_files.end() && DueSeconds((*at)->DueTime()) <= due) ++at;
  TraceDetail(kCode, "%s '%s' %llu bytes", at == m_files.end() ? "Add" : "Insert", file->Name().c_str(),
              static_cast<unsigned long long>(file->Stamp().size));
  m_files.insert(at, std::move(file));
  m_changed = true;
}

void CCommandFiles::CheckFileUpdates() {
  const std::optional<std::vector<FolderFile>> entries = ListFolderFiles(m_folder);
  if (!entries) return;
  for (const FolderFile& entry : *entries) {
    if (!IsCommandFileName(entry.name)) continue;
    if (!entry.writtenOnlyByUser) {
      auto [it, added] = m_skipped.try_emplace(entry.name, entry.stamp);
      if (added || it->second != entry.stamp)
        TraceWarning(kCode, "CCommandFiles: '%s' is not the user's own or others may write it ... skipped",
                     entry.name.c_str());
      it->second = entry.stamp;
      continue;
    }
    m_skipped.erase(entry.name);
    if (auto it = m_undeletable.find(entry.name); it != m_undeletable.end()) {
      if (it->second == entry.stamp) continue;  // run already; not again until it changes
      m_undeletable.erase(it);
    }
    CCommandFile* known = Find(entry.name);
    if (known == nullptr) {
      // One that cannot be read is tried again at the next scan.
      auto file = std::make_unique<CCommandFile>(entry.name, entry.stamp);
      if (Load(*file)) Insert(std::move(file));
      continue;
    }
    if (known->Stamp() == entry.stamp) continue;
    // A waiting file is not reloaded, because SetText would start its state afresh while an answer
    // is still due. A failed load keeps the old stamp, so the next scan tries again.
    if (!known->IsWaiting() && !Load(*known)) continue;
    known->SetStamp(entry.stamp);
    m_changed = true;
  }
}

void CCommandFiles::Finish(std::list<std::unique_ptr<CCommandFile>>::iterator it) {
  CCommandFile& file = **it;
  const std::string path = m_folder + file.Name();
  // A failed remove matters only while the file still exists; one already gone needs no entry in
  // m_undeletable.
  if (std::remove(path.c_str()) != 0 && FileExists(path)) {
    TraceWarning(kCode, "CCommandFiles: '%s' has run but cannot be deleted ... not run again until it changes",
                 file.Name().c_str());
    m_undeletable[file.Name()] = file.Stamp();
  }
  m_files.erase(it);
  m_changed = true;
}

bool CCommandFiles::CheckFileProcessing() {
  if (m_inFlight != nullptr) return true;
  const LocalTime now = m_now();
  const std::int64_t nowSeconds = DueSeconds(now);
  for (auto it = m_files.begin(); it != m_files.end();) {
    CCommandFile& file = **it;
    // Invalid files stay in the list and are stepped over before the due test, so their time
    // cannot end the pass.
    if (!file.IsValid()) {
      ++it;
      continue;
    }
    if (DueSeconds(file.DueTime()) > nowSeconds) break;
    if (!file.IsStarted()) m_changed = true;
    const std::optional<CommandRequest> request = file.Next(m_store);
    if (!request) {
      // it++ moves the loop on before Finish erases the old node; erasing from a std::list leaves
      // the other iterators valid.
      Finish(it++);
      continue;
    }
    CCommandFile* running = &file;
    const bool asked = m_link.Ask(this, request->request, request->parameter, nullptr, 0, request->reply, request->key,
                                  [this, running](const ConsoleMessage* reply) {
                                    // Cleared first, or the CheckFileProcessing call at the end
                                    // would stop at its own guard.
                                    m_inFlight = nullptr;
                                    if (reply == nullptr) {
                                      running->RequestLost();
                                      return;
                                    }
                                    if (std::optional<CommandUpdate> update = running->ApplyReply(*reply))
                                      (void)m_link.Send(update->id, update->parameter, update->payload.data(),
                                                        static_cast<std::uint32_t>(update->payload.size()));
                                    (void)CheckFileProcessing();
                                  });
    if (!asked) {
      // Next has left the command waiting, so it is put back to be asked at a later pass.
      file.RequestLost();
      return false;
    }
    m_inFlight = running;
    return true;
  }
  return false;
}

}  // namespace orun
