/*
 * Keeps one constant table that pairs client type codes with a long and a short display name, and
 * offers two ways to read it. The whole table goes out as a span for callers that list the types,
 * while a linear search turns a single code into its row. Both hand out views of the same static
 * array, so nothing is copied or freed and the pointers stay valid for the life of the program.
 */
#include "common/records/ClientTypes.h"

#include <array>

namespace orun {
namespace {

// The size is spelled out, so a new row means raising 28 too. A number left too high would compile
// and add zeroed rows with null names after the end row.
constexpr std::array<ClientTypeRow, 28> kRows{{
    {10, "Orun Deskset: Windows Desktop", "DSK: Windows Desktop"},
    {11, "Orun Deskset: Windows Mobile", "DSK: Windows Mobile"},
    {12, "Orun Deskset: QX-10", "DSK: QX-10"},
    {13, "Orun Deskset: QX-20", "DSK: QX-20"},
    {15, "Orun Deskset: QX-21", "DSK: QX-21"},
    {14, "Orun Deskset: QX-30", "DSK: QX-30"},
    {16, "Orun Deskset: Apple iOS", "DSK: Apple iOS"},
    {17, "Orun Deskset: Google Android", "DSK: Google Android"},
    {18, "Orun Deskset: Apple MAC", "DSK: Apple MAC"},
    {19, "Orun Deskset: Linux", "DSK: Linux"},
    {20, "Orun Deskset: QX-22", "DSK: QX-22"},
    {21, "Orun Deskset: QX-31", "DSK: QX-31"},
    {22, "Orun Deskset: QX-40", "DSK: QX-40"},
    {50, "Orun Portlink: Four-Wire Interface", "PTX: Four-Wire Interface"},
    {51, "Orun Portlink: Telephone Interface", "PTX: Telephone Interface"},
    {52, "Orun Portlink: 2-Way Radio Interface", "PTX: 2-Way Radio Interface"},
    {53, "Orun Portlink: RTS Trunk", "PTX: RTS Trunk"},
    {54, "Orun Portlink: Delec Trunk", "PTX: Delec Trunk"},
    {100, "SIP Device: Analog Telephony Adapter (FXS)", "SIP: Telephone Adapter"},
    {101, "SIP Device: PSTN Telephone Interface (FXO)", "SIP: Telephone Interface"},
    {103, "SIP Device: Hardphone / Stand alone IP Phone", "SIP: Hardphone"},
    {102, "SIP Device: Softphone", "SIP: Softphone"},
    {104, "SIP Device: Intersystem/PBX Direct IP Trunk", "SIP: Direct IP Trunk"},
    {105, "SIP Device: Intersystem/PBX Registered Trunk", "SIP: Registered Trunk"},
    {106, "SIP Device: Four-Wire Interface", "SIP: Four-Wire Interface"},
    {107, "SIP Device: RTS Trunk", "SIP: RTS Trunk"},
    {150, "RTSP Device: IP Camera / Streaming Video Source", "RTSP: Video Source"},
    {kClientTypeEnd, "None", "None"},
}};

}  // namespace

std::span<const ClientTypeRow> ClientTypeTable() { return kRows; }

const ClientTypeRow* FindClientType(std::uint8_t code) {
  for (const ClientTypeRow& row : kRows) {
    // The end row is in the table but is not a type, so code 0xFF finds nothing instead of "None".
    if (row.code == code && code != kClientTypeEnd) return &row;
  }
  return nullptr;
}

}  // namespace orun
