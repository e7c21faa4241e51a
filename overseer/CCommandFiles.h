#pragma once
// The console's command files: the folder "Command Files" in the console's
// data folder is scanned every second, logged in or not (CheckFileUpdates);
// each new or changed "*.txt" file (any case) is checked and kept in a list
// ordered by due time (equal times in the order found). While logged in,
// CheckFileProcessing runs the due files in order, one command of all files
// in flight: the request goes out routed, and its answer, applied, sends
// the update and moves the pass on at once. An unanswered request is asked
// again at the next pass. A finished file is deleted; one whose deletion
// fails is remembered by name and stamp and not run again until it changes.
// Files not owned by the user, or writable by group or others, are skipped:
// any writer of that folder would act as the administrator.
//
// Threads: the user-interface thread only.
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "overseer/CCommandFile.h"
#include "overseer/IConsoleViewLink.h"

namespace orun {

class CCommandFiles {
 public:
  // folder ends with '/'; now gives the local time.
  CCommandFiles(std::string folder, IConsoleViewLink& link, CConsoleStore& store,
                std::function<LocalTime()> now = LocalTimeNow);
  ~CCommandFiles();
  CCommandFiles(const CCommandFiles&) = delete;
  CCommandFiles& operator=(const CCommandFiles&) = delete;

  // The console's folder: ClientDataFolder("overseer") + "Command Files/".
  static std::string DefaultFolder();
  bool HasCommandFolder() const;
  void CheckFileUpdates();
  // True while a command waits for its answer.
  bool CheckFileProcessing();

  const std::list<std::unique_ptr<CCommandFile>>& Files() const { return m_files; }
  bool TakeListChanged() { return std::exchange(m_changed, false); }

 private:
  CCommandFile* Find(const std::string& name);
  void Insert(std::unique_ptr<CCommandFile> file);
  // Reads and checks the file; false (traced) when it cannot be read.
  bool Load(CCommandFile& file);
  void Finish(std::list<std::unique_ptr<CCommandFile>>::iterator it);

  const std::string m_folder;
  IConsoleViewLink& m_link;
  CConsoleStore& m_store;
  std::function<LocalTime()> m_now;
  std::list<std::unique_ptr<CCommandFile>> m_files;  // by due time
  std::map<std::string, FileStamp> m_undeletable;    // finished, could not be deleted
  std::map<std::string, FileStamp> m_skipped;        // not the user's own: traced once per version
  std::map<std::string, FileStamp> m_unreadable;     // could not be read: traced once per version
  CCommandFile* m_inFlight = nullptr;
  bool m_changed = false;
};

}  // namespace orun
