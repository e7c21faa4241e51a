/*
 * Sends up to three STUN binding requests from one UDP socket through libre and hands the mapped
 * address, or null, to the callback. Start opens the socket and sends the first test; a timer
 * sends the later ones. Datagrams pass from OnReceive to the STUN instance, which matches them to
 * the current test and calls OnResponse. An answer or the last timer leads to Finish, which leaves
 * the socket open until Close.
 */
#include "server/sip/CStunProbe.h"

#include <netinet/in.h>

namespace orun {
namespace {

constexpr int kTests = 3;
constexpr std::uint64_t kTestIntervalMs = 2000;

}  // namespace

CStunProbe::~CStunProbe() { Close(); }

int CStunProbe::Start(const sa& local, const sa& server, Done done) {
  m_server = server;
  m_done = std::move(done);
  tmr_init(&m_timer);
  int err = udp_listen(&m_socket, &local, &OnReceive, this);
  // One datagram a test: the tests themselves are the retransmissions.
  struct stun_conf conf{};
  conf.rto = kTestIntervalMs;
  conf.rc = 1;
  conf.rm = 1;
  conf.ti = kTestIntervalMs;
  if (err == 0) err = stun_alloc(&m_stun, &conf, nullptr, nullptr);
  // After an error, what was already allocated stays in the members until Close or the destructor
  // frees it.
  if (err != 0) return err;
  sa bound{};
  err = udp_local_get(m_socket, &bound);
  if (err != 0) return err;
  m_port = sa_port(&bound);
  SendTest();
  return 0;
}

void CStunProbe::Close() {
  tmr_cancel(&m_timer);
  // mem_deref takes null and returns null, so Close may run twice or after a Start that failed
  // half-way.
  m_test = static_cast<stun_ctrans*>(mem_deref(m_test));
  m_stun = static_cast<stun*>(mem_deref(m_stun));
  m_socket = static_cast<udp_sock*>(mem_deref(m_socket));
  m_done = nullptr;
}

void CStunProbe::SendTest() {
  // A late answer to an earlier test no longer counts.
  m_test = static_cast<stun_ctrans*>(mem_deref(m_test));
  ++m_tests;
  (void)stun_request(&m_test, m_stun, IPPROTO_UDP, m_socket, &m_server, 0, STUN_METHOD_BINDING, nullptr, 0, false,
                     &OnResponse, this, 0);
  tmr_start(&m_timer, kTestIntervalMs, &OnTimer, this);
}

void CStunProbe::OnTimer(void* arg) {
  auto* probe = static_cast<CStunProbe*>(arg);
  // Tests go out at 0, 2,000 and 4,000 ms; with no answer the callback gets null at 6,000 ms.
  if (probe->m_tests < kTests) {
    probe->SendTest();
  } else {
    probe->Finish(nullptr);
  }
}

void CStunProbe::OnReceive(const sa*, mbuf* mb, void* arg) {
  auto* probe = static_cast<CStunProbe*>(arg);
  if (probe->m_stun != nullptr) (void)stun_recv(probe->m_stun, mb);
}

void CStunProbe::OnResponse(int err, std::uint16_t code, const char*, const stun_msg* msg, void* arg) {
  auto* probe = static_cast<CStunProbe*>(arg);
  if (err != 0 || code != 0 || msg == nullptr) return;  // the next test or the end decides
  // XOR-MAPPED-ADDRESS comes first; the plain attribute serves servers that send only that.
  const stun_attr* attr = stun_msg_attr(msg, STUN_ATTR_XOR_MAPPED_ADDR);
  if (attr != nullptr) {
    probe->Finish(&attr->v.xor_mapped_addr);
    return;
  }
  attr = stun_msg_attr(msg, STUN_ATTR_MAPPED_ADDR);
  if (attr != nullptr) probe->Finish(&attr->v.mapped_addr);
}

void CStunProbe::Finish(const sa* mapped) {
  tmr_cancel(&m_timer);
  // Moved to a local so that the callback may call Close, which clears m_done, while it runs; a
  // second Finish finds nothing to call.
  Done done = std::move(m_done);
  m_done = nullptr;
  if (done) done(mapped);
}

}  // namespace orun
