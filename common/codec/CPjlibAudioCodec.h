#pragma once
// A codec of the codec framework, chosen by name ("G722", "iLBC", "PCMU",
// "PCMA", "GSM", "SPEEX", "G7221") at the codec rate, with the echo
// canceller and gain control of the Speex family. A lost frame gives no
// output (the framework codecs have no concealment here).
//
// Threads: the framework's creation and release are serialised by one
// process-wide lock; this codec's instance creation by its own lock, since
// Crossbar may initialise the encoder and decoder of one session from two
// threads. Each coding thread registers itself with the framework before
// every call (cheap once registered).
#include <array>
#include <mutex>
#include <string>

#include "common/codec/CSpeexAudioCodec.h"
#include "common/codec/PjCodecFramework.h"

namespace orun {

class CPjlibAudioCodec : public CSpeexAudioCodec {
 public:
  static constexpr std::size_t kMaxNameChars = 20;
  static constexpr unsigned kMaxFramesPerPacket = 4;

  CPjlibAudioCodec(std::uint16_t frameMs, const char* codecName);
  ~CPjlibAudioCodec() override;

  // False (traced) when the framework has no such codec at the codec rate.
  [[nodiscard]] bool InitializeEncoder() override;
  [[nodiscard]] bool InitializeDecoder() override;
  const std::string& CodecName() const { return m_name; }

 protected:
  int EncodeFrame(std::int16_t* frame, std::uint8_t* output, std::size_t& outputLength) override;
  std::size_t DecodeFrame(const std::uint8_t* payload, std::size_t length, std::int16_t* frame, std::size_t capacity) override;

 private:
  // Creates the instance once; modify switches the framework's detector off.
  bool CreateInstance(long* threadBlock, PjThreadHandle* thread, bool applyModify);
  static void ReportError(const char* operation, PjStatus status);

  std::mutex m_instanceMutex;
  std::array<long, kPjThreadBlockLongs> m_encodeThreadBlock{};
  PjThreadHandle m_encodeThread = nullptr;
  std::array<long, kPjThreadBlockLongs> m_decodeThreadBlock{};
  PjThreadHandle m_decodeThread = nullptr;
  CPjCodec* m_instance = nullptr;  // written under m_instanceMutex before coding starts
  PjCodecParam* m_param = nullptr;
  std::string m_name;
};

}  // namespace orun
