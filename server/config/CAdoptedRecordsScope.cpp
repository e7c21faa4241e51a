/*
 * Counts the open scopes per thread, so a nested scope's end leaves the outer one open.
 */
#include "server/config/CAdoptedRecordsScope.h"

namespace orun {

namespace {
thread_local int t_openScopes = 0;
}  // namespace

CAdoptedRecordsScope::CAdoptedRecordsScope() { ++t_openScopes; }
CAdoptedRecordsScope::~CAdoptedRecordsScope() { --t_openScopes; }
bool CAdoptedRecordsScope::IsOpen() { return t_openScopes > 0; }

}  // namespace orun
