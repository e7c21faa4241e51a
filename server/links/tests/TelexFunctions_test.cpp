// Labels to the Trunk Master's functions and back.
#include "server/links/TelexFunctions.h"

#include <gtest/gtest.h>

#include "server/config/CConfigurationData.h"

namespace orun {
namespace {

// Each label is turned into its type, matrix and index, then looked up again from these. Kind 8 on
// an RTS system becomes type 130, while kind 1 stays 1.
TEST(TelexFunctions, LabelsAndFunctionsMapBothWays) {
  CConfigurationData config{std::string()};
  const int client = config.AllocateLabel(kSystemLocal, 0, kKindClient, 7);
  const int partyLine = config.AllocateLabel(kSystemLocal, 0, kKindPartyLine, 3);
  const int group = config.AllocateLabel(kSystemLocal, 0, 2, 1);
  const int rts = config.AllocateLabel(kSystemRts, 4, 1, 17);
  const int ifbAuto = config.AllocateLabel(kSystemRts, 2, 8, 900);
  const int delec = config.AllocateLabel(2, 1, 3, 55);
  const struct {
    int label, type, matrix, index;
  } cases[] = {
      {client, 0, 0, 7}, {partyLine, 1, 0, 3}, {rts, 1, 4, 17}, {ifbAuto, 130, 2, 900},
  };
  for (const auto& c : cases) {
    const TelexFunction f = GetRemoteFunctionOfLabel(config, c.label);
    EXPECT_EQ(f.type, c.type) << c.label;
    EXPECT_EQ(f.matrix, c.matrix) << c.label;
    EXPECT_EQ(f.index, c.index) << c.label;
    // Local labels report matrix 0 but are found only under kTelexLocalMatrix, so the way back
    // needs a different matrix value.
    const int matrix = c.label == client || c.label == partyLine ? kTelexLocalMatrix : c.matrix;
    EXPECT_EQ(GetLabelOfRemoteFunction(config, c.type, matrix, c.index), c.label);
  }
  // Type 255 means no function: for label kinds without one, and for ids that were not allocated.
  for (const int none : {group, delec, 29999, -1}) EXPECT_EQ(GetRemoteFunctionOfLabel(config, none).type, 255) << none;
  // Asks for the kind and index of the group above, which exists but must not be found.
  EXPECT_EQ(GetLabelOfRemoteFunction(config, 2, kTelexLocalMatrix, 1), -1);  // only clients and party lines locally
  EXPECT_EQ(GetLabelOfRemoteFunction(config, 9, 4, 17), -1);
  // Differs from the rts label only in its matrix, 5 instead of 4.
  EXPECT_EQ(GetLabelOfRemoteFunction(config, 1, 5, 17), -1);
}

}  // namespace
}  // namespace orun
