/*
 * Keeps one keyed Crypto++ counter-mode object behind a pointer whose presence means the cipher is
 * on. SetKey builds or drops that object, and Transform rewinds it and runs one frame through it.
 */
#include "common/codec/CPayloadCipher.h"

#include <cryptopp/aes.h>
#include <cryptopp/modes.h>

namespace orun {
namespace {
constexpr std::uint8_t kZeroCounter[CryptoPP::AES::BLOCKSIZE] = {};
}

struct CPayloadCipher::Context {
  CryptoPP::CTR_Mode<CryptoPP::AES>::Encryption ctr;  // its key schedule is zeroed on destruction
};

CPayloadCipher::CPayloadCipher() = default;
CPayloadCipher::~CPayloadCipher() = default;

void CPayloadCipher::SetKey(PayloadCipherMode mode, const std::uint8_t* key) {
  m_context.reset();
  // The old context is already gone here, so a null key leaves the cipher off instead of on the
  // former key.
  if (mode == PayloadCipherMode::Off || !key) return;
  const std::size_t keyBytes = mode == PayloadCipherMode::Aes128 ? 16 : 32;
  auto context = std::make_unique<Context>();
  context->ctr.SetKeyWithIV(key, keyBytes, kZeroCounter, sizeof kZeroCounter);
  m_context = std::move(context);
}

bool CPayloadCipher::Transform(const std::uint8_t* input, std::size_t length, std::uint8_t* output) {
  if (!m_context) return false;
  // Every frame starts from the same counter block.
  m_context->ctr.Resynchronize(kZeroCounter, sizeof kZeroCounter);
  // An empty frame skips the cipher and still counts as success.
  if (length) m_context->ctr.ProcessData(output, input, length);
  return true;
}

}  // namespace orun
