#pragma once
// The client list window as its logic sees it: a list whose cell texts the
// logic gives (CClientConfigurationLogic::CellText), its selection by row,
// buttons by control id, the question and the two dialogs it runs.
//
// Threads: the user-interface thread only.
#include <string_view>
#include <vector>

namespace orun {

enum class TemplateQueryAnswer { Template, Unlink, Cancel };

class IClientConfigurationView {
 public:
  virtual ~IClientConfigurationView() = default;
  virtual void SetColumn(int column, std::string_view header, int width) = 0;
  virtual void SetColumnWidth(int column, int width) = 0;
  // The rows' count; their texts are asked again.
  virtual void SetRowCount(int rows) = 0;
  virtual std::vector<int> SelectedRows() const = 0;
  virtual void SelectRows(const std::vector<int>& rows) = 0;
  virtual void EnableButton(int id, bool enabled) = 0;
  // A question with Yes and No; true for Yes.
  virtual bool Confirm(std::string_view text, std::string_view caption) = 0;
  // The client edit dialog (client -1 for a new one, source the client a
  // new one duplicates): the edited or created client after OK, -1 after Cancel.
  virtual int RunEditDialog(int client, int source) = 0;
  virtual TemplateQueryAnswer RunTemplateQuery() = 0;
  virtual void EndDialog() = 0;
};

}  // namespace orun
