#pragma once
// The label record: one per label (local client, party line, fixed group,
// remote trunk port, Delec key). It travels and is stored unchanged.
#include <cstddef>
#include <cstdint>

#include "common/records/RecordFields.h"

namespace orun {

#pragma pack(push, 1)

struct tagLabelInfo {
  std::int16_t labelId;             // LABEL_ID; -1 marks a free record
  std::uint8_t systemType;          // SYSTEM_TYPE: category, 255 = not placed
  std::uint8_t systemIndex;         // SYSTEM_INDEX
  std::uint8_t labelCategory;       // LABEL_CATEGORY: kind within the system
  std::uint8_t labelType;           // LABEL_TYPE: client type of a local client
  std::int16_t labelIndex;          // LABEL_INDEX: number within the kind
  std::uint8_t reserved8[6];
  char16_t description[51];         // DESCRIPTION
  char16_t selectorName[21];        // SELECTOR_NAME
  char16_t selectorNameListenOnly[21];  // SELECTOR_NAME_LISTEN_ONLY
  char16_t externalNameLong[21];    // EXTERNAL_NAME_LONG (trunks use 8 characters)
  char16_t externalNameShort[9];    // EXTERNAL_NAME_SHORT (trunks use 4 characters)
  std::uint8_t flagsA;              // LabelFlagsA
  std::uint8_t selectorAssignmentRestriction;  // SelectorRestriction bits
  std::uint8_t reserved262[2];
  std::uint32_t selectorTextForegroundColor;   // ARGB, 0 = none
  std::uint32_t selectorTextBackgroundColor;   // ARGB, 0 = none
  std::uint8_t reserved272[8];
  std::uint8_t flagsB;              // LabelFlagsB
  std::uint8_t overseerPrivileges;  // low 4 bits: OverseerPrivilege
  std::int16_t selectorAssignmentsTemplate;  // label id, -1 none
  std::int16_t audioSettingsTemplate;        // label id, -1 none
  std::int16_t clientOptionsTemplate;        // label id, -1 none
  std::int16_t associatedFourwire;           // label id, -1 none
  std::uint16_t rtsAlphaFunctionIndex;       // 0xFFFF = none
  std::uint8_t rtsAlphaFunctionType;         // 0xFF = none
  std::uint8_t reserved293[7];
};

#pragma pack(pop)

static_assert(sizeof(tagLabelInfo) == 300);
static_assert(offsetof(tagLabelInfo, systemType) == 2);
static_assert(offsetof(tagLabelInfo, systemIndex) == 3);
static_assert(offsetof(tagLabelInfo, labelCategory) == 4);
static_assert(offsetof(tagLabelInfo, labelType) == 5);
static_assert(offsetof(tagLabelInfo, labelIndex) == 6);
static_assert(offsetof(tagLabelInfo, description) == 14);
static_assert(offsetof(tagLabelInfo, selectorName) == 116);
static_assert(offsetof(tagLabelInfo, selectorNameListenOnly) == 158);
static_assert(offsetof(tagLabelInfo, externalNameLong) == 200);
static_assert(offsetof(tagLabelInfo, externalNameShort) == 242);
static_assert(offsetof(tagLabelInfo, flagsA) == 260);
static_assert(offsetof(tagLabelInfo, selectorAssignmentRestriction) == 261);
static_assert(offsetof(tagLabelInfo, selectorTextForegroundColor) == 264);
static_assert(offsetof(tagLabelInfo, selectorTextBackgroundColor) == 268);
static_assert(offsetof(tagLabelInfo, flagsB) == 280);
static_assert(offsetof(tagLabelInfo, overseerPrivileges) == 281);
static_assert(offsetof(tagLabelInfo, selectorAssignmentsTemplate) == 282);
static_assert(offsetof(tagLabelInfo, audioSettingsTemplate) == 284);
static_assert(offsetof(tagLabelInfo, clientOptionsTemplate) == 286);
static_assert(offsetof(tagLabelInfo, associatedFourwire) == 288);
static_assert(offsetof(tagLabelInfo, rtsAlphaFunctionIndex) == 290);
static_assert(offsetof(tagLabelInfo, rtsAlphaFunctionType) == 292);

// The bytes up to and including LABEL_INDEX: a label record shorter than
// this names no identity.
constexpr std::size_t kLabelIdentityBytes = offsetof(tagLabelInfo, labelIndex) + sizeof(std::int16_t);

enum LabelFlagsA : std::uint8_t {
  kLatchDisable = 0x01,   // LATCH_DISABLE
  kLabelDisabled = 0x02,  // LABEL_DISABLED: login refused, a connected client dropped
};

enum LabelFlagsB : std::uint8_t {
  kAppendDescriptionToMemberSelectorName = 0x01,
  kAllowAnonymousLogin = 0x02,
  kShowSelectorWhenOffline = 0x04,
  kIfbDestination = 0x08,
  kIsoDestination = 0x10,
  kAllowMemberAssignmentToMultiplePartyLines = 0x20,
  kUseDomainAuthentication = 0x40,
};

enum SelectorRestriction : std::uint8_t {
  kNoLocalAssignmentByAdministrator = 0x01,
  kNoLocalAssignmentByUser = 0x02,
  kNoRemoteAssignmentByAdministrator = 0x04,
  kNoRemoteAssignmentByUser = 0x08,
};
// The same restrictions as bit numbers, as the label list's accessors take them.
enum SelectorRestrictionBit : int {
  kNoLocalAssignmentByAdministratorBit = 0,
  kNoLocalAssignmentByUserBit = 1,
  kNoRemoteAssignmentByAdministratorBit = 2,
  kNoRemoteAssignmentByUserBit = 3,
};

enum OverseerPrivilege : std::uint8_t {
  kNoPrivileges = 0,
  kMasterPrivileges = 1,
  kStandardPrivileges = 2,
  kDiagnosticPrivileges = 3,
};

constexpr std::uint16_t kNoRtsAlphaIndex = 0xFFFF;
constexpr std::uint8_t kNoRtsAlphaType = 0xFF;

}  // namespace orun
