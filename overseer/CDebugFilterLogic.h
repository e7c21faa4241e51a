#pragma once
// The server's debug filter list: asked for once (6043) when the window
// opens, shown as rows, edited (Add, Edit, Delete with its question) and
// sent back whole on OK (6045: the count as parameter, the words). The
// window closes when the session logs out.
//
// Threads: the user-interface thread only.
#include <cstdint>
#include <vector>

#include "overseer/CPollCycle.h"
#include "overseer/IDebugFilterView.h"

namespace orun {

class CConsoleStore;

inline constexpr const char* kDeleteFilterText = "WARNING: Are you sure you wish to delete this filter?";
inline constexpr const char* kTooManyFiltersText =
    "The server's debug filter holds at most 256 words. Delete some before saving.";

class CDebugFilterLogic {
 public:
  static constexpr int kAdd = 1041, kEdit = 1051, kDelete = 1042, kOk = 1, kCancel = 2;
  static constexpr std::size_t kMaxWords = 256;

  CDebugFilterLogic(IConsoleViewLink& link, IDebugFilterView& view, CConsoleStore& store);
  ~CDebugFilterLogic();
  CDebugFilterLogic(const CDebugFilterLogic&) = delete;
  CDebugFilterLogic& operator=(const CDebugFilterLogic&) = delete;

  void Open();
  void OnTimer(int id);
  void OnButton(int id);
  // A click on a row (-1: none); a double click edits it.
  void OnRowClicked(int row);
  void OnRowDoubleClicked(int row);

  bool StoreFilters(const ConsoleMessage& reply);
  const std::vector<std::uint32_t>& Words() const { return m_words; }
  int Selected() const { return m_selected; }
  bool IsAnswered() const { return m_answered; }

 private:
  void Show();
  void Select(int row);

  IConsoleViewLink& m_link;
  IDebugFilterView& m_view;
  CConsoleStore& m_store;
  CPollCycle m_poll;
  bool m_answered = false;
  bool m_ended = false;
  std::vector<std::uint32_t> m_words;
  int m_selected = -1;
};

}  // namespace orun
