/*
 * Wraps dlopen, dlsym and dlclose around one handle and copies the loader's error text at once,
 * because dlerror hands it out a single time.
 */
#include "platform/CSharedLibrary.h"

#include <dlfcn.h>

namespace orun {

namespace {
std::string LoaderError() {
  const char* text = dlerror();
  return text ? text : "unknown loader error";
}
}  // namespace

CSharedLibrary::~CSharedLibrary() { Close(); }

bool CSharedLibrary::Open(const char* name) {
  Close();
  m_handle = dlopen(name, RTLD_NOW | RTLD_LOCAL);
  if (!m_handle) m_error = LoaderError();
  return m_handle != nullptr;
}

void* CSharedLibrary::Find(const char* name) {
  if (!m_handle) return nullptr;
  // Drops any older error, so the text read after dlsym belongs to this lookup.
  dlerror();
  void* address = dlsym(m_handle, name);
  if (!address) m_error = LoaderError();
  return address;
}

void CSharedLibrary::Close() {
  if (m_handle) dlclose(m_handle);
  m_handle = nullptr;
}

}  // namespace orun
