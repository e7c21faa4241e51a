/*
 * Checks and copies text from parsed SIP messages and writes the forwarded form of requests and
 * responses. Both writers walk the parsed header list in order, drop what must not travel on, and
 * append the body unchanged, so a copied Content-Length still fits. Their error codes are OR-ed
 * together: zero means that all writes succeeded, but another value need not be one particular
 * error.
 */
#include "server/sip/SipMessageText.h"

#include <cctype>
#include <charconv>
#include <string_view>

#include "server/sip/LibreHeaders.h"

namespace orun {

std::string BoundedText(const pl& text, std::size_t maxBytes) {
  // Text that is too long is dropped whole, since a shortened URI could name somebody else.
  if (text.p == nullptr || text.l > maxBytes) return {};
  return std::string(text.p, text.l);
}

bool ParseSipNumber(const pl& text, std::uint32_t& value) {
  if (text.p == nullptr || text.l == 0) return false;
  // The end check refuses trailing characters, but value may be written by then: "60s" stores 60
  // and returns false.
  const auto [end, error] = std::from_chars(text.p, text.p + text.l, value);
  return error == std::errc() && end == text.p + text.l;
}

std::string EscapedSipUser(const std::string& user) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  static constexpr std::string_view kPlain = "-_.!~*'()&=+$,;?/";
  std::string escaped;
  for (const char c : user) {
    const auto byte = static_cast<unsigned char>(c);
    // The cast to unsigned is needed because isalnum is undefined for negative values; the 0x80
    // test keeps a locale from passing bytes of a multi-byte character. The UTF-8 bytes C3 A9
    // become %C3%A9, and a "%" becomes %25, so text that is already escaped gets escaped again.
    if (std::isalnum(byte) != 0 && byte < 0x80) {
      escaped += c;
    } else if (kPlain.find(c) != std::string_view::npos) {
      escaped += c;
    } else {
      escaped += '%';
      escaped += kHex[byte >> 4];
      escaped += kHex[byte & 15];
    }
  }
  return escaped;
}

namespace {

bool IsCredentialOf(const sip_hdr* header, const std::vector<std::string>& realms) {
  if (header->id != SIP_HDR_PROXY_AUTHORIZATION) return false;
  httpauth_digest_resp response{};
  // Credentials that cannot be decoded are not counted as ours and are therefore forwarded.
  if (httpauth_digest_response_decode(&response, &header->val) != 0) return false;
  for (const std::string& realm : realms) {
    if (pl_strcmp(&response.realm, realm.c_str()) == 0) return true;
  }
  return false;
}

}  // namespace

int WriteForwardedRequest(mbuf* mb, const sip_msg* msg, const std::string& recordRoute, bool popRoute,
                          unsigned maxForwards, const std::vector<std::string>& ourRealms) {
  int err = 0;
  if (!recordRoute.empty()) err |= mbuf_printf(mb, "Record-Route: %s\r\n", recordRoute.c_str());
  // Starting as true when no Route is to go lets one flag mean both "not wanted" and "already
  // done".
  bool routePopped = !popRoute;
  for (le* element = msg->hdrl.head; element != nullptr; element = element->next) {
    const auto* header = static_cast<const sip_hdr*>(element->data);
    if (header->id == SIP_HDR_MAX_FORWARDS || IsCredentialOf(header, ourRealms)) continue;
    if (header->id == SIP_HDR_ROUTE && !routePopped) {
      routePopped = true;
      continue;
    }
    err |= mbuf_printf(mb, "%r: %r\r\n", &header->name, &header->val);
  }
  // Written exactly as passed: the caller must already have counted this hop.
  err |= mbuf_printf(mb, "Max-Forwards: %u\r\n\r\n", maxForwards);
  err |= mbuf_write_mem(mb, mbuf_buf(msg->mb), mbuf_get_left(msg->mb));
  // Rewinds the buffer so that its reader starts at the first byte.
  mb->pos = 0;
  return err;
}

int WriteResponseUpstream(mbuf* mb, const sip_msg* msg) {
  int err = mbuf_printf(mb, "SIP/2.0 %u %r\r\n", msg->scode, &msg->reason);
  bool viaSkipped = false;
  for (le* element = msg->hdrl.head; element != nullptr; element = element->next) {
    const auto* header = static_cast<const sip_hdr*>(element->data);
    // The topmost Via belongs to this proxy's own hop; the ones below lead the response back to
    // the caller and must stay.
    if (header->id == SIP_HDR_VIA && !viaSkipped) {
      viaSkipped = true;
      continue;
    }
    err |= mbuf_printf(mb, "%r: %r\r\n", &header->name, &header->val);
  }
  err |= mbuf_printf(mb, "\r\n");
  err |= mbuf_write_mem(mb, mbuf_buf(msg->mb), mbuf_get_left(msg->mb));
  mb->pos = 0;
  return err;
}

}  // namespace orun
