#pragma once
// Runs part of a test where file permissions really apply. Tests often run
// as root, for whom a read-only folder is still writable; the body therefore
// runs in a forked child that, when started as root, hands the given folders
// to the unprivileged user "nobody" (65534) and becomes that user. Without
// root the child keeps the caller's user. The child's gtest failures are
// printed by the child and reported as its exit status.
#include <functional>
#include <string>
#include <vector>

namespace orun::test {

// base: a folder the child must be able to enter (a CTempFolder's path);
// ownFolders: folders (with their contents) the child must be able to write.
// True when the body ran without a test failure.
bool RunWithoutPrivileges(const std::string& base, const std::vector<std::string>& ownFolders,
                          const std::function<void()>& body);

}  // namespace orun::test
