#pragma once
// A shared library opened by name from the loader's search path, with its
// entry points looked up by name. The one place above which nothing needs
// the loader's own header.
#include <string>

namespace orun {

class CSharedLibrary {
 public:
  CSharedLibrary() = default;
  ~CSharedLibrary();
  CSharedLibrary(const CSharedLibrary&) = delete;
  CSharedLibrary& operator=(const CSharedLibrary&) = delete;

  // False with the loader's error text kept (GetError).
  bool Open(const char* name);
  // The entry point's address, or null with the error text kept.
  void* Find(const char* name);
  void Close();
  bool IsOpen() const { return m_handle != nullptr; }
  const std::string& GetError() const { return m_error; }

 private:
  void* m_handle = nullptr;
  std::string m_error;
};

}  // namespace orun
