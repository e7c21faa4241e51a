/*
 * Creates named codec instances and holds the state around them: a process-wide user count and log
 * level, and a registration flag per thread. A caller first raises the user count, then asks for
 * an instance, which is chosen by name and clock rate and handed out with its parameter block;
 * both are later deleted together. Two helpers serve the codecs' own operations: one cuts a packet
 * into equal frames, the other checks the thread, the input and the output room.
 */
#include "common/codec/PjCodecFramework.h"

#include <strings.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <new>

#include "common/codec/CPjG711Codec.h"
#include "common/codec/CPjG722Codec.h"
#include "common/codec/CPjGsmCodec.h"
#include "common/codec/CPjSpeexCodec.h"
#include "common/log/Trace.h"

namespace orun {
namespace {

std::atomic<int> g_users{0};
std::atomic<int> g_logLevel{3};
// One flag per thread, so registering one thread says nothing about another; nothing here clears
// it again.
thread_local bool t_registered = false;

bool IsName(const char* name, const char* expected) { return strcasecmp(name, expected) == 0; }

CPjCodec* MakeInstance(const char* name, unsigned rate, PjCodecParam& param, PjStatus& status) {
  // Preset so that a rate refusal only has to return null. The status counts only beside a null
  // result: after a success it still holds kPjEClockRate and the caller ignores it.
  status = kPjEClockRate;
  if (IsName(name, "PCMU") || IsName(name, "PCMA")) {
    if (rate != CPjG711Codec::kClockRateHz) return nullptr;
    param.averageBitsPerSecond = 64000;
    return new (std::nothrow) CPjG711Codec(IsName(name, "PCMA") ? CPjG711Codec::Law::A : CPjG711Codec::Law::Mu);
  }
  if (IsName(name, "G722")) {
    if (rate != CPjG722Codec::kClockRateHz) return nullptr;
    param.averageBitsPerSecond = 64000;
    return CPjG722Codec::Create();
  }
  if (IsName(name, "GSM")) {
    if (rate != CPjGsmCodec::kClockRateHz) return nullptr;
    param.averageBitsPerSecond = 13200;
    return CPjGsmCodec::Create();
  }
  if (IsName(name, "SPEEX")) {
    CPjSpeexCodec* codec = CPjSpeexCodec::Create(rate);
    if (codec) param.averageBitsPerSecond = codec->BitsPerSecond();
    return codec;
  }
  status = IsName(name, "iLBC") || IsName(name, "G7221") ? kPjECodecUnavailable : kPjENotFound;
  return nullptr;
}

}  // namespace

const char* PjStatusText(PjStatus status) {
  switch (status) {
    case kPjSuccess: return "Success";
    case kPjEInvalidArgument: return "Invalid argument";
    case kPjENotInitialized: return "Codec framework not created";
    case kPjENotFound: return "Codec not found";
    case kPjECodecUnavailable: return "Codec not available in this build";
    case kPjEClockRate: return "Unsupported clock rate for the codec";
    case kPjENotRegistered: return "Calling thread not registered";
    case kPjEFrameLength: return "Invalid frame length";
    case kPjETooSmall: return "Output buffer too small";
    case kPjEDecode: return "Decoding failed";
    case kPjENoMemory: return "Not enough memory";
    default: return "Unknown error";
  }
}

PjStatus PjCreateCodecFramework() {
  g_users.fetch_add(1, std::memory_order_acq_rel);
  return kPjSuccess;
}

void PjDestroyCodecFramework() {
  int users = g_users.load(std::memory_order_acquire);
  // A failed exchange reloads users, so the loop retries with the fresh count and stops at 0; a
  // destroy without a matching create leaves 0, not -1.
  while (users > 0 && !g_users.compare_exchange_weak(users, users - 1, std::memory_order_acq_rel)) {
  }
}

int PjCodecFrameworkUsers() { return g_users.load(std::memory_order_acquire); }

PjStatus PjCreateCodecInstance(CPjCodec** instance, const char* codecName, unsigned clockRateHz, PjCodecParam** param) {
  if (!instance || !codecName || !param) return kPjEInvalidArgument;
  *instance = nullptr;
  *param = nullptr;
  // Both outputs are already null, so a failure from here on leaves the caller nothing to free.
  if (PjCodecFrameworkUsers() == 0) return kPjENotInitialized;
  auto* created = new (std::nothrow) PjCodecParam;
  if (!created) return kPjENoMemory;
  created->clockRateHz = clockRateHz;
  PjStatus status = kPjSuccess;
  CPjCodec* codec = MakeInstance(codecName, clockRateHz, *created, status);
  if (!codec) {
    delete created;
    if (status == kPjSuccess) status = kPjENoMemory;
    PjLog(1, "codec framework", "%s/%u: %s", codecName, clockRateHz, PjStatusText(status));
    return status;
  }
  *instance = codec;
  *param = created;
  return kPjSuccess;
}

void PjDestroyCodecInstance(CPjCodec* instance, PjCodecParam* param) {
  delete instance;
  delete param;
}

PjStatus PjRegisterThread(long block[kPjThreadBlockLongs], PjThreadHandle* handle) {
  if (!block || !handle) return kPjEInvalidArgument;
  // Only the thread's first call writes to block. A later one leaves its contents alone but still
  // points handle at the block just passed, which must therefore outlive the handle.
  if (!t_registered) {
    for (std::size_t i = 0; i < kPjThreadBlockLongs; ++i) block[i] = 0;
    block[0] = 1;  // marks the block as in use
    t_registered = true;
  }
  *handle = block;
  return kPjSuccess;
}

bool PjIsThreadRegistered() { return t_registered; }

void PjSetLogLevel(int level) { g_logLevel.store(level, std::memory_order_relaxed); }
int PjGetLogLevel() { return g_logLevel.load(std::memory_order_relaxed); }

void PjLog(int level, const char* sender, const char* format, ...) {
  if (level > PjGetLogLevel()) return;
  char text[kTraceLineChars];
  va_list args;
  va_start(args, format);
  // Longer text is cut to fit kTraceLineChars; a formatting error gives an empty text, so the line
  // still names the sender.
  if (std::vsnprintf(text, sizeof text, format, args) < 0) text[0] = '\0';
  va_end(args);
  TracePrint("%s: %s", sender ? sender : "", text);
}

PjStatus PjSplitFixedFrames(const void* packet, std::size_t size, std::size_t frameBytes, std::uint64_t timestamp,
                            unsigned samplesPerFrame, unsigned& frameCount, PjFrame frames[]) {
  const unsigned room = frameCount;
  frameCount = 0;
  if (!packet || !frames || frameBytes == 0) return kPjEInvalidArgument;
  if (size == 0 || size % frameBytes != 0) return kPjEFrameLength;
  const auto* bytes = static_cast<const std::uint8_t*>(packet);
  // Stops at the caller's room without an error: 480 bytes in frames of 160 with room for 2 give
  // two frames and kPjSuccess.
  for (std::size_t offset = 0; offset < size && frameCount < room; offset += frameBytes) {
    PjFrame& frame = frames[frameCount++];
    frame.buffer = const_cast<std::uint8_t*>(bytes + offset);  // frames only read from it
    frame.size = frameBytes;
    // frameCount has already been raised, hence the - 1: from timestamp 1000 with 160 samples per
    // frame, the frames get 1000, 1160 and so on.
    frame.timestamp = timestamp + static_cast<std::uint64_t>(samplesPerFrame) * (frameCount - 1);
  }
  return kPjSuccess;
}

}  // namespace orun

namespace orun {
// The order decides which error is seen: an unregistered thread gets kPjENotRegistered even when
// its input is null too. An expectedInputBytes of 0 drops only the length comparison; an empty
// input is still refused.
PjStatus PjCheckOperation(const PjFrame& input, std::size_t expectedInputBytes, std::size_t outputCapacity, std::size_t outputBytes) {
  if (!PjIsThreadRegistered()) return kPjENotRegistered;
  if (!input.buffer || input.size == 0) return kPjEInvalidArgument;
  if (expectedInputBytes != 0 && input.size != expectedInputBytes) return kPjEFrameLength;
  if (outputCapacity < outputBytes) return kPjETooSmall;
  return kPjSuccess;
}
}  // namespace orun
