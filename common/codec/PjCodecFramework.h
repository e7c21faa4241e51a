#pragma once
// Our codec framework: named telephony codecs behind one small interface,
// the way the framework codecs (CPjlibAudioCodec) expect it. The framework
// counts its users; instances are created by codec name and clock rate, with
// one 20 ms frame per packet. Backed by spandsp (G.711 "PCMU"/"PCMA",
// "G722"), libgsm ("GSM") and libspeex ("SPEEX"). "iLBC" and "G7221" are
// known names without a library here: creating them fails with
// kPjECodecUnavailable.
//
// Threads: PjCreateCodecFramework/PjDestroyCodecFramework and instance
// creation may run on any thread (callers serialise them). A thread must call
// PjRegisterThread before it codes; an instance refuses unregistered threads.
// One instance may encode on one thread while decoding on another: the two
// directions share no state. Codec operations allocate nothing.
#include <cstddef>
#include <cstdint>

namespace orun {

using PjStatus = int;
enum : PjStatus {
  kPjSuccess = 0,
  kPjEInvalidArgument = 1,
  kPjENotInitialized,
  kPjENotFound,
  kPjECodecUnavailable,
  kPjEClockRate,
  kPjENotRegistered,
  kPjEFrameLength,
  kPjETooSmall,
  kPjEDecode,
  kPjENoMemory,
};

// Text for a status; never null.
const char* PjStatusText(PjStatus status);

struct PjCodecParam {
  unsigned clockRateHz = 0;
  unsigned channelCount = 1;
  unsigned averageBitsPerSecond = 0;
  unsigned frameMs = 20;
  unsigned framesPerPacket = 1;
  bool vad = true;  // the framework codecs have no detector of their own; stored only
  bool plc = true;
};

struct PjFrame {
  void* buffer = nullptr;
  std::size_t size = 0;  // bytes
  std::uint64_t timestamp = 0;
};

// A codec instance. The operations return kPjSuccess or an error status.
class CPjCodec {
 public:
  virtual ~CPjCodec() = default;
  // Applies changed parameters (the clock rate cannot change).
  virtual PjStatus Modify(const PjCodecParam& param) = 0;
  // Splits a packet into frames; frameCount holds the room in frames on
  // entry and the frames found on return. The frames point into packet.
  virtual PjStatus Parse(const void* packet, std::size_t size, std::uint64_t timestamp, unsigned& frameCount, PjFrame frames[]) = 0;
  // One frame of 16-bit samples in; output.buffer holds outputCapacity bytes.
  virtual PjStatus Encode(const PjFrame& input, std::size_t outputCapacity, PjFrame& output) = 0;
  // One encoded frame in; output.buffer holds outputCapacity bytes of samples.
  virtual PjStatus Decode(const PjFrame& input, std::size_t outputCapacity, PjFrame& output) = 0;
};

using PjThreadHandle = const long*;
constexpr std::size_t kPjThreadBlockLongs = 64;

PjStatus PjCreateCodecFramework();
void PjDestroyCodecFramework();
int PjCodecFrameworkUsers();
// A new instance of the named codec at the clock rate, with its parameters;
// both stay the framework's until PjDestroyCodecInstance.
PjStatus PjCreateCodecInstance(CPjCodec** instance, const char* codecName, unsigned clockRateHz, PjCodecParam** param);
void PjDestroyCodecInstance(CPjCodec* instance, PjCodecParam* param);
// Registers the calling thread (once; later calls only fill handle).
PjStatus PjRegisterThread(long block[kPjThreadBlockLongs], PjThreadHandle* handle);
bool PjIsThreadRegistered();

// The framework's log: lines at or below the level reach the trace.
void PjSetLogLevel(int level);
int PjGetLogLevel();
void PjLog(int level, const char* sender, const char* format, ...) __attribute__((format(printf, 3, 4)));

// Shared by the fixed-size codecs: a packet of whole frames of frameBytes.
PjStatus PjSplitFixedFrames(const void* packet, std::size_t size, std::size_t frameBytes, std::uint64_t timestamp,
                            unsigned samplesPerFrame, unsigned& frameCount, PjFrame frames[]);

}  // namespace orun

namespace orun {
// Shared by every codec operation: the thread is registered, the input is
// expectedInputBytes long (0: any length up to the limit of the codec) and
// the output room holds outputBytes.
PjStatus PjCheckOperation(const PjFrame& input, std::size_t expectedInputBytes, std::size_t outputCapacity, std::size_t outputBytes);
}  // namespace orun
