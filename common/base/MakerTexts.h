#pragma once
// The maker's own lines every program's About box shows: the client
// programs' box (client/ClientTexts) and Crossbar's alike.
#include <string>

namespace orun {

// The maker, as the copyright line names it.
extern const char* const kMakerName;

struct MakerLines {
  std::string maker;      // the maker's name
  std::string copyright;  // "Copyright (C) <maker>. All rights reserved."
  std::string legal;      // the legal warning
  std::string support;    // how to reach support
};

MakerLines GetMakerLines();

}  // namespace orun
