/*
 * Starts libre on the calling thread, opens the SIP stack with its UDP and TCP sockets and runs
 * the event loop until it is stopped. Requests go through OnRequest to the registrar or the proxy.
 * Work from other threads is queued under m_mutex, and an mqueue message wakes the loop, which
 * runs it in Drain. Run ends in a set order: no more work is taken, waiting items are told they
 * were dropped, the stop hook runs, and then the stack and libre are closed.
 */
#include "server/sip/CSipLoop.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

#include "common/log/Trace.h"
#include "platform/Clock.h"
#include "platform/FileLimits.h"
#include "server/sip/CRegistrationDatabase.h"
#include "server/sip/CSipAuthentication.h"
#include "server/sip/CSipDigest.h"
#include "server/sip/CSipLogFile.h"
#include "server/sip/CSipProxy.h"
#include "server/sip/CSipRegistrar.h"
#include "server/sip/CSipUserStore.h"
#include "server/sip/LibreHeaders.h"
#define DEBUG_MODULE "orun-sip"
#define DEBUG_LEVEL 3
#include <re_dbg.h>
#include "server/sip/SipContext.h"

namespace orun {
namespace {

// Descriptors above libre's default of 1,024 are refused unless the table is
// sized before the first one is registered.
constexpr std::uint64_t kMaxLoopDescriptors = 1u << 20;
// The number of hash buckets, not a limit on how many transactions can be open.
constexpr std::uint32_t kTransactionTableSize = 256;

// The loop's thread while it runs; read by posting threads.
std::atomic<std::thread::id> g_loopThread{};

// What one Run owns. The libre listeners hold a pointer to it, so it must stay in place until
// CloseStack has released them.
struct Served {
  SipContext context;
  std::unique_ptr<CSipLogFile> log;
  std::unique_ptr<CSipDigest> digest;
  std::unique_ptr<CSipAuthentication> authentication;
  std::unique_ptr<CSipRegistrar> registrar;
  std::unique_ptr<CSipProxy> proxy;
  sip_lsnr* requests = nullptr;
  sip_lsnr* responses = nullptr;
  dnsc* resolver = nullptr;
  int transports = 0;
  int bindError = 0;
};

bool OnRequest(const sip_msg* msg, void* arg) {
  auto* served = static_cast<Served*>(arg);
  if (served->log->Enabled(SipLogLevel::Debug)) served->log->Write(SipLogLevel::Debug, "request %r from %J", &msg->met, &msg->src);
  const std::uint64_t nowMs = MonotonicMs();
  if (pl_strcmp(&msg->met, "REGISTER") == 0) {
    served->registrar->Handle(msg, nowMs);
  } else {
    served->proxy->HandleRequest(msg, nowMs);
  }
  // True tells libre that the request was taken, so no other listener is offered it.
  return true;
}

bool OnResponse(const sip_msg* msg, void* arg) { return static_cast<Served*>(arg)->proxy->HandleStrayResponse(msg); }

void OnTrace(bool tx, enum sip_transp tp, const sa* src, const sa* dst, const std::uint8_t* packet, size_t length,
             void* arg) {
  auto* log = static_cast<CSipLogFile*>(arg);
  log->Write(SipLogLevel::Debug, "%s %s %J -> %J\n%b", tx ? "sent" : "received", sip_transp_name(tp), src, dst,
             packet, length);
}

// Called by net_if_apply for one interface address at a time; false asks for the next, also after
// a failure. UDP and TCP must both open for an address to count.
bool AddTransports(const char*, const sa* address, void* arg) {
  auto* served = static_cast<Served*>(arg);
  if (sa_af(address) != AF_INET) return false;
  sa local = *address;
  sa_set_port(&local, served->context.port);
  int err = sip_transp_add(served->context.stack, SIP_TRANSP_UDP, &local);
  if (err == 0) err = sip_transp_add(served->context.stack, SIP_TRANSP_TCP, &local);
  if (err == 0) {
    ++served->transports;
    served->context.localAddresses.push_back(sa_in(&local));
  } else {
    served->bindError = err;
    char text[64];
    (void)re_snprintf(text, sizeof(text), "%J", &local);
    TraceError(TraceCode(kTraceSipStack), "[SIP]: cannot listen on %s (error %d)", text, err);
  }
  return false;
}

int OpenStack(Served& served, const ReproOptions& options) {
  sa servers[4];
  std::uint32_t serverCount = 4;
  // A host without a readable DNS setup still gets a stack, with a resolver that has no servers.
  if (dns_srv_get(nullptr, 0, servers, &serverCount) != 0) serverCount = 0;
  int err = dnsc_alloc(&served.resolver, nullptr, servers, serverCount);
  if (err != 0) return err;
  // The last argument is what OnTrace receives, so the log must outlive the stack.
  err = sip_alloc(&served.context.stack, served.resolver, kTransactionTableSize, kTransactionTableSize,
                  kTransactionTableSize, "Orun", nullptr, served.log.get());
  if (err != 0) return err;
  if (options.logLevel == SipLogLevel::Debug) sip_set_trace_handler(served.context.stack, &OnTrace);
  (void)net_if_apply(&AddTransports, &served);
  // One address that cannot be opened fails the start, even when others could be.
  if (served.bindError != 0) return served.bindError;
  if (served.transports == 0) return EADDRNOTAVAIL;
  err = sip_listen(&served.requests, served.context.stack, true, &OnRequest, &served);
  if (err == 0) err = sip_listen(&served.responses, served.context.stack, false, &OnResponse, &served);
  return err;
}

// Also called after a start that failed half way: mem_deref accepts null, and the stack is tested
// before sip_close.
void CloseStack(Served& served) {
  // Refusals still held go unanswered; their transactions before the stack.
  served.authentication.reset();
  if (served.context.stack != nullptr) sip_close(served.context.stack, true);
  served.proxy.reset();
  mem_deref(served.requests);
  mem_deref(served.responses);
  mem_deref(served.context.stack);
  mem_deref(served.resolver);
}

}  // namespace

bool IsOurUri(const SipContext& context, const std::string& host, unsigned port) {
  // Port 0 is a URI that names no port. With context.port 5060, ports 0 and 5060 pass and 5070
  // does not.
  return (port == 0 || port == context.port) && context.users->IsDomain(host);
}

int CSipLoop::Run(const ReproOptions& options, CSipUserStore& users, CRegistrationDatabase& bindings) {
  bindings.Sweep([](const SipBinding&) { return true; });
  int err = libre_init();
  if (err != 0) return err;
  // libre warns on standard error about every datagram it cannot parse:
  // nothing per packet is printed, only its errors.
  dbg_init(DBG_ERR, DBG_NONE);
  // The size first: choosing the method sizes the table at libre's default,
  // and a size once set is kept.
  (void)fd_setsize(static_cast<int>(std::min<std::uint64_t>(RaiseOpenFileLimit().current, kMaxLoopDescriptors)));
  (void)poll_method_set(METHOD_EPOLL);
  g_loopThread.store(std::this_thread::get_id(), std::memory_order_release);

  Served served;
  served.context.users = &users;
  served.context.bindings = &bindings;
  served.context.authenticate = !options.disableAuth;
  served.context.allowBadRegistration = options.allowBadRegistration;
  served.context.port = options.udpPort;
  served.context.recordRoute = "<" + options.recordRouteUri + ";lr>";
  served.log = std::make_unique<CSipLogFile>(options.logFilename, options.logLevel);
  served.context.log = served.log.get();
  served.digest = std::make_unique<CSipDigest>(users);
  served.registrar = std::make_unique<CSipRegistrar>(served.context);
  served.proxy = std::make_unique<CSipProxy>(served.context);
  mqueue* wake = nullptr;
  err = OpenStack(served, options);
  if (err == 0) {
    served.authentication = std::make_unique<CSipAuthentication>(served.context.stack, *served.digest);
    served.context.authentication = served.authentication.get();
  }
  if (err == 0) err = mqueue_alloc(&wake, &CSipLoop::OnWake, this);
  bool serve = false;
  if (err == 0) {
    // m_running is set and m_stopRequested read under one lock, so a Stop from another thread is
    // not lost: before this point it leaves the flag to be seen here, after it the queued
    // re_cancel ends re_main.
    std::lock_guard lock(m_mutex);
    m_wake = wake;
    m_running = true;
    serve = !m_stopRequested;
  }
  if (err != 0) {
    TraceError(TraceCode(kTraceSipStack), "[SIP]: the SIP server cannot start on port %u (error %d)", options.udpPort,
               err);
    served.log->Write(SipLogLevel::Error, "cannot start on port %u: %m", options.udpPort, err);
  } else {
    served.log->Write(SipLogLevel::Info, "serving on port %u, authentication %s", options.udpPort,
                      options.disableAuth ? "off" : "on");
  }
  if (serve) err = re_main(nullptr);

  {
    // Cleared before Drain, so that Push refuses new work from here on. An item queued after this
    // last Drain would leave its RunAndWait caller waiting for ever.
    std::lock_guard lock(m_mutex);
    m_running = false;
    m_stopRequested = false;
    m_wake = nullptr;
  }
  Drain(false);
  std::function<void()> hook;
  {
    std::lock_guard lock(m_mutex);
    // Copied out and called without the lock, so the hook may use the loop's own methods.
    // g_loopThread is still set, so RunAndWait called there runs its work directly. The hook also
    // runs after a failed start.
    hook = m_stopHook;
  }
  if (hook) hook();
  CloseStack(served);
  // m_wake was cleared under the lock above, so no other thread can still push to it.
  mem_deref(wake);
  g_loopThread.store(std::thread::id(), std::memory_order_release);
  libre_close();
  return err;
}

void CSipLoop::ForgetStop() {
  std::lock_guard lock(m_mutex);
  if (!m_running) m_stopRequested = false;
}

void CSipLoop::Stop() {
  std::lock_guard lock(m_mutex);
  m_stopRequested = true;
  if (!m_running) return;
  // Queued directly, as Push refuses once m_stopRequested is set. Items already in the queue run
  // before it.
  m_queue.push_back([](bool run) {
    if (run) re_cancel();
  });
  (void)mqueue_push(m_wake, 0, nullptr);
}

bool CSipLoop::IsRunning() const {
  std::lock_guard lock(m_mutex);
  return m_running;
}

bool CSipLoop::Push(Item item) {
  std::lock_guard lock(m_mutex);
  if (!m_running || m_stopRequested) return false;
  m_queue.push_back(std::move(item));
  return mqueue_push(m_wake, 0, nullptr) == 0;
}

bool CSipLoop::Post(std::function<void()> work) {
  return Push([work = std::move(work)](bool run) {
    if (run) work();
  });
}

bool CSipLoop::RunAndWait(const std::function<void()>& work) {
  // Waiting here would block the one thread that drains the queue.
  if (std::this_thread::get_id() == g_loopThread.load(std::memory_order_acquire)) {
    work();
    return true;
  }
  // Shared by the waiter and the item: the waiter may return as soon as finished is set, while the
  // item still has to unlock the mutex.
  struct Done {
    std::mutex mutex;
    std::condition_variable changed;
    bool finished = false;
    bool ran = false;
  };
  auto done = std::make_shared<Done>();
  const bool queued = Push([done, &work](bool run) {
    if (run) work();
    std::lock_guard lock(done->mutex);
    done->finished = true;
    done->ran = run;
    done->changed.notify_all();
  });
  if (!queued) return false;
  std::unique_lock lock(done->mutex);
  done->changed.wait(lock, [&] { return done->finished; });
  return done->ran;
}

void CSipLoop::SetStopHook(std::function<void()> hook) {
  std::lock_guard lock(m_mutex);
  m_stopHook = std::move(hook);
}

void CSipLoop::OnWake(int, void*, void* arg) { static_cast<CSipLoop*>(arg)->Drain(true); }

void CSipLoop::Drain(bool run) {
  std::deque<Item> items;
  {
    // Only the swap is locked, so an item may post more work. One call can take the items of
    // several wake messages; the later messages then find the queue empty.
    std::lock_guard lock(m_mutex);
    items.swap(m_queue);
  }
  for (Item& item : items) item(run);
}

CSipLoop& SipLoop() {
  static CSipLoop loop;
  return loop;
}

}  // namespace orun
