#pragma once
// The text framing of the status resources' arrays: "[" and a line end, the
// objects serialised compactly and separated by "," and a line end, then a
// line end, "]" and a line end. An array opened and closed without objects
// is "[", two line ends, "]" and a line end.
//
// Threads: one request's body.
#include <string>

#include <cpprest/json.h>

namespace orun {

class CStatusArrayText {
 public:
  explicit CStatusArrayText(std::string& body) : m_body(body) {}

  // Opens the array once; later calls do nothing.
  void Open();
  // Opens the array if needed, then appends the object.
  void Add(const web::json::value& object);
  // Closes an opened array.
  void Close();
  bool IsOpen() const { return m_open; }

 private:
  std::string& m_body;
  bool m_open = false;
  bool m_hasObjects = false;
};

}  // namespace orun
