/*
 * Fills a client world with known accounts and labels when it is constructed, so tests can log in
 * and change things at once. Client numbers index the labels array, and the accessors read names
 * and passwords back from the store.
 */
#pragma once
// A store for administration tests: the master credentials, an
// administrator at each level, a client holding master rights, a plain
// panel, a SIP client and a fixed group.
#include <string>

#include "common/records/ClientRecords.h"
#include "common/records/LabelRecord.h"
#include "server/admin/tests/DrivenConsole.h"

namespace orun::test::administered {

// These numbers index labels, which has 8 entries, so a further client here must stay below 8.
inline constexpr int kStandard = 1, kDiagnostic = 2, kBoss = 3, kDesk = 4, kSip = 5;
inline constexpr std::uint8_t kSipType = 100;

class CAdministeredWorld : public CClientWorld {
 public:
  CAdministeredWorld() {
    // Index -1 selects the master credentials, also in Name and Password.
    tagClientCredentials* master = configuration->Credentials().Get(-1);
    SetWideField(master->loginName, "admin");
    SetWideField(master->loginPassword, "masterpw");
    Administrator(kStandard, "std", kStandardPrivileges);
    Administrator(kDiagnostic, "diag", kDiagnosticPrivileges);
    Administrator(kBoss, "boss", kMasterPrivileges);
    Administrator(kDesk, "desk", kNoPrivileges);
    labels[kSip] = AddLoginClient(kSip, kSipType, "phone", "pw");
    // Gives desk entries showing two other labels; the last argument is the selector type.
    AddSelector(kDesk, labels[kStandard], 1);
    AddSelector(kDesk, labels[kBoss], 2);
    group = configuration->AllocateLabel(kSystemLocal, 0, kKindFixedGroup, 7);
  }
  // The password is the name plus "pw", so "std" logs in with "stdpw". The label must exist before
  // its privileges can be set.
  void Administrator(int client, const char* name, std::uint8_t privilege) {
    labels[client] = AddLoginClient(client, kPanelType, name, std::string(name) + "pw");
    configuration->LabelRecordForEdit(labels[client])->overseerPrivileges = privilege;
  }
  std::string Name(int index) const { return WideFieldToUtf8(configuration->Credentials().Get(index)->loginName); }
  std::string Password(int index) const {
    return WideFieldToUtf8(configuration->Credentials().Get(index)->loginPassword);
  }

  std::int16_t labels[8] = {};
  std::int16_t group = 0;
};

// Row 0 holds null pointers, so usable logins start at row 1. The rows must match the
// constructor's accounts.
inline const char* const kLogins[4][2] = {{}, {"admin", "masterpw"}, {"std", "stdpw"}, {"diag", "diagpw"}};

}  // namespace orun::test::administered
