#pragma once
// libre's headers, for the few files of the SIP loop that call it; they
// expect these two configuration macros of libre's own build.
#ifndef HAVE_INTTYPES_H
#define HAVE_INTTYPES_H 1
#endif
#ifndef HAVE_STDBOOL_H
#define HAVE_STDBOOL_H 1
#endif
#include <re.h>
