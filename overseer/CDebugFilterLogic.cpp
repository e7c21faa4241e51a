/*
 * Keeps a local list of filter words that the server's answer fills and the dialog's buttons
 * change. Timer ticks drive the poll, whose reply reaches StoreFilters; from there, and after each
 * edit, Show rebuilds the rows. Row numbers are indexes into the word list, so the selection is
 * checked again whenever the list changes. Edits stay local until OK sends the whole list, and
 * once the dialog has ended, timers and buttons do nothing.
 */
#include "overseer/CDebugFilterLogic.h"

#include <algorithm>
#include <cstring>

#include "client/ClientTexts.h"
#include "common/log/Trace.h"

namespace orun {

CDebugFilterLogic::CDebugFilterLogic(IConsoleViewLink& link, IDebugFilterView& view, CConsoleStore& store)
    : m_link(link), m_view(view), m_store(store),
      m_poll(link, this, MessageId::ADMIN_DEBUG_FILTER_REQUEST, MessageId::ADMIN_GET_DEBUG_FILTER_RESPONSE,
             [this](const ConsoleMessage& reply) { return StoreFilters(reply); }) {}

// The poll's callback captures this object, so its requests are cancelled under the same owner
// before the object goes away.
CDebugFilterLogic::~CDebugFilterLogic() { m_link.Cancel(this); }

void CDebugFilterLogic::Open() { Show(); }

bool CDebugFilterLogic::StoreFilters(const ConsoleMessage& reply) {
  // The smallest of the three bounds wins: a parameter of 10 with a 30-byte payload gives 30 / 4 =
  // 7 words.
  const std::size_t count =
      std::min<std::size_t>({reply.parameter, reply.payload.size() / sizeof(std::uint32_t), kMaxWords});
  TraceInfo(TraceCode(kTraceOverseerHandler),
            "{-}: Processing ADMIN_GET_DEBUG_FILTER_RESPONSE ... # of Filters: %d", static_cast<int>(count));
  m_words.assign(count, 0);
  if (count > 0) std::memcpy(m_words.data(), reply.payload.data(), count * sizeof(std::uint32_t));
  m_answered = true;
  // The old selection was an index into the replaced list, so it is dropped before the rows are
  // shown.
  m_selected = -1;
  Show();
  return false;
}

void CDebugFilterLogic::Show() {
  std::vector<DebugFilterRow> rows;
  rows.reserve(m_words.size());
  for (std::uint32_t word : m_words) rows.push_back(MakeDebugFilterRow(word, m_store));
  m_view.ShowRows(rows);
  // Selecting again after the rows are replaced also brings the Edit and Delete buttons into line
  // with the new list.
  Select(m_selected);
}

void CDebugFilterLogic::Select(int row) {
  m_selected = row >= 0 && row < static_cast<int>(m_words.size()) ? row : -1;
  m_view.SelectRow(m_selected);
  m_view.EnableButton(kEdit, m_selected >= 0);
  m_view.EnableButton(kDelete, m_selected >= 0);
}

void CDebugFilterLogic::OnTimer(int id) {
  if (m_ended) return;
  // One answer is all the window asks for; until it comes a lost request is
  // asked again each second.
  if (id == CPollCycle::kRestTimer && m_answered) return;
  // A false result from the poll closes the window as a cancel does, without sending the edits.
  if (m_poll.OnTimer(id)) return;
  m_ended = true;
  m_view.EndDialog(false);
}

void CDebugFilterLogic::OnRowClicked(int row) { Select(row); }

void CDebugFilterLogic::OnRowDoubleClicked(int row) {
  Select(row);
  if (m_selected >= 0) OnButton(kEdit);
}

void CDebugFilterLogic::OnButton(int id) {
  if (m_ended) return;
  switch (id) {
    case kAdd: {
      DebugFilterFields fields;
      // A cancelled editor or fields that fail their check leave the list unchanged.
      if (!m_view.EditWord(fields) || !fields.IsValid()) return;
      m_words.push_back(PackDebugFilterWord(fields));
      Show();
      return;
    }
    case kEdit: {
      if (m_selected < 0) return;
      DebugFilterFields fields = UnpackDebugFilterWord(m_words[m_selected]);
      if (!m_view.EditWord(fields) || !fields.IsValid()) return;
      m_words[m_selected] = PackDebugFilterWord(fields);
      Show();
      return;
    }
    case kDelete: {
      if (m_selected < 0) return;
      const std::string caption = std::string(kProductShortName) + " Filter Configuration Delete";
      if (!m_view.Confirm(kDeleteFilterText, caption)) return;
      m_words.erase(m_words.begin() + m_selected);
      // Deleting row 1 of 3 keeps index 1, now the word that followed; deleting row 2 of 3 leaves
      // two words, so the selection is cleared.
      if (m_selected >= static_cast<int>(m_words.size())) m_selected = -1;
      Show();
      return;
    }
    case kOk: {
      // Add sets no limit, so the size is checked here, and the window stays open for deletions.
      if (m_words.size() > kMaxWords) {
        m_view.ShowMessage(kTooManyFiltersText);
        return;
      }
      (void)m_link.Send(MessageId::ADMIN_DEBUG_FILTER_UPDATE, static_cast<std::uint16_t>(m_words.size()),
                        m_words.data(), static_cast<std::uint32_t>(m_words.size() * sizeof(std::uint32_t)));
      m_ended = true;
      m_view.EndDialog(true);
      return;
    }
    case kCancel:
      m_ended = true;
      m_view.EndDialog(false);
      return;
    default: return;
  }
}

}  // namespace orun
