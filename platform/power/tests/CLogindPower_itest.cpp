/*
 * Tests the logind client against a fake login manager on a private bus, then with no login
 * manager and with no bus at all. The fake serves calls on its own thread and main loop, while the
 * test thread reads its records through locked copies. Each inhibitor is one end of a pipe, so the
 * test can see from the other end whether the client has really closed its descriptor. Log lines
 * are captured through the platform log hook.
 */
#include "platform/power/CLogindPower.h"

#include <gio/gio.h>
#include <gio/gunixfdlist.h>
#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/PlatformLog.h"
#include "tests/support/SystemBusDaemon.h"
#include "tests/support/WaitFor.h"

namespace orun {
namespace {

// GDBus checks incoming arguments against this description before calling the handler, so Handle
// can unpack them without testing their types.
constexpr const char* kIntrospection =
    "<node><interface name='org.freedesktop.login1.Manager'>"
    "<method name='Inhibit'><arg type='s' direction='in'/><arg type='s' direction='in'/>"
    "<arg type='s' direction='in'/><arg type='s' direction='in'/><arg type='h' direction='out'/></method>"
    "<method name='PowerOff'><arg type='b' direction='in'/></method>"
    "</interface></node>";

// A login manager of the test's own on the private bus: it records the
// inhibitors it hands out (keeping the read end of each, which ends when the
// holder closes its descriptor) and every PowerOff with whether an
// inhibitor was still held at that moment.
class CFakeLogin1 {
 public:
  // The fake owns readFd and closes it in its destructor. Copies from Inhibitors() carry the same
  // number, so they must not close it or use it after the fake is gone.
  struct Inhibitor {
    std::string what, who, mode;
    int readFd = -1;
  };

  // Waits until the bus name is owned or has failed, so that a test's first call finds the
  // service. The 20 s limit exceeds the 10 s allowed for the name request.
  CFakeLogin1() {
    m_thread = std::thread([this] { Run(); });
    if (!test::WaitFor([&] { return m_ready.load() != 0; }, 20000) || m_ready.load() < 0) {
      ADD_FAILURE() << "the fake login manager did not come up";
    }
  }
  ~CFakeLogin1() {
    g_main_loop_quit(m_loop);
    // After the join no handler can run, so the inhibitors can be walked without the lock.
    m_thread.join();
    for (Inhibitor& inhibitor : m_inhibitors) close(inhibitor.readFd);
  }

  // Returns a copy, since the service thread may add to the vector once the lock is released.
  std::vector<Inhibitor> Inhibitors() {
    std::lock_guard lock(m_mutex);
    return m_inhibitors;
  }
  // One entry per PowerOff: its interactive flag and whether an inhibitor was open.
  std::vector<std::pair<bool, bool>> PowerOffs() {
    std::lock_guard lock(m_mutex);
    return m_powerOffs;
  }
  // Nothing is ever written to the pipe, so it becomes readable only when its last write end
  // closes, and read then gives 0. The zero time-out keeps poll from waiting, and read is skipped
  // unless poll reports something, so an open pipe cannot block the test.
  static bool IsReleased(int readFd) {
    pollfd p{readFd, POLLIN, 0};
    char byte = 0;
    return poll(&p, 1, 0) == 1 && read(readFd, &byte, 1) == 0;
  }

 private:
  void Run() {
    GMainContext* context = g_main_context_new();
    // GDBus delivers method calls to the context that is the thread's default at registration. It
    // must be pushed first, or the calls would go to the global context, which no one runs here.
    g_main_context_push_thread_default(context);
    m_loop = g_main_loop_new(context, FALSE);
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, &error);
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
    static const GDBusInterfaceVTable vtable = {&CFakeLogin1::OnCall, nullptr, nullptr, {}};
    // The object is registered before the name is requested, so whoever sees the name finds the
    // object already answering.
    const bool registered =
        bus && g_dbus_connection_register_object(bus, "/org/freedesktop/login1", node->interfaces[0], &vtable, this,
                                                 nullptr, nullptr) != 0;
    GVariant* owned = registered ? g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                               "org.freedesktop.DBus", "RequestName",
                                                               g_variant_new("(su)", "org.freedesktop.login1", 4u),
                                                               G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 10000,
                                                               nullptr, &error)
                                 : nullptr;
    if (error) g_error_free(error);
    // Published before the loop starts. A call that arrives in between waits in the context until
    // the loop runs.
    m_ready = owned ? 1 : -1;
    if (owned) {
      g_variant_unref(owned);
      g_main_loop_run(m_loop);
    }
    if (bus) {
      // Replies are sent asynchronously; flushing lets the last ones out before the connection
      // closes.
      g_dbus_connection_flush_sync(bus, nullptr, nullptr);
      g_dbus_connection_close_sync(bus, nullptr, nullptr);
      g_object_unref(bus);
    }
    g_dbus_node_info_unref(node);
    g_main_loop_unref(m_loop);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
  }

  // GDBus takes a plain function, so the object travels as the user data given at registration.
  static void OnCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                     GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
    static_cast<CFakeLogin1*>(self)->Handle(method, parameters, invocation);
  }

  void Handle(const std::string& method, GVariant* parameters, GDBusMethodInvocation* invocation) {
    std::lock_guard lock(m_mutex);
    if (method == "Inhibit") {
      const gchar *what = nullptr, *who = nullptr, *why = nullptr, *mode = nullptr;
      // The "&s" format lends pointers into the parameters instead of copying. The strings are
      // copied when the inhibitor is recorded below, while the parameters are still alive.
      g_variant_get(parameters, "(&s&s&s&s)", &what, &who, &why, &mode);
      int ends[2];
      if (pipe(ends) != 0) {
        g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.Failed", "pipe");
        return;
      }
      m_inhibitors.push_back({what, who, mode, ends[0]});
      GUnixFDList* fds = g_unix_fd_list_new_from_array(&ends[1], 1);  // takes the write end
      // The 0 is the index of the only descriptor in the list. Once the list and the message are
      // gone, the write end is open only on the receiving side, which is what makes IsReleased
      // meaningful.
      g_dbus_method_invocation_return_value_with_unix_fd_list(invocation, g_variant_new("(h)", 0), fds);
      g_object_unref(fds);
      return;
    }
    // PowerOff is the only other method in the description, so it needs no name check.
    gboolean interactive = TRUE;
    g_variant_get(parameters, "(b)", &interactive);
    bool held = false;
    // Sampled while the call is being handled, so it records whether the key was given back before
    // the request and not merely by the end of the test. One open inhibitor is enough.
    for (const Inhibitor& inhibitor : m_inhibitors) held = held || !IsReleased(inhibitor.readFd);
    m_powerOffs.emplace_back(interactive != FALSE, held);
    g_dbus_method_invocation_return_value(invocation, nullptr);
  }

  std::thread m_thread;
  GMainLoop* m_loop = nullptr;
  // 0 while starting, 1 when the name is owned, -1 on failure. It is atomic because the service
  // thread writes it while the constructor polls it.
  std::atomic<int> m_ready{0};
  std::mutex m_mutex;
  std::vector<Inhibitor> m_inhibitors;
  std::vector<std::pair<bool, bool>> m_powerOffs;
};

std::vector<std::string> g_lines;
// Stores a copy of the line, so it stays readable after the logging call returns.
void Collect(const char* line) { g_lines.emplace_back(line); }

class LogindPower : public ::testing::Test {
 protected:
  void SetUp() override {
    g_lines.clear();
    SetPlatformLogHook(&Collect);
  }
  void TearDown() override { SetPlatformLogHook(nullptr); }
  // As a fixture member the bus outlives the objects in each test body, so the fake and the client
  // can still use it while they are destroyed.
  test::CSystemBusDaemon m_bus;
};

// Follows the order a shut-down uses: hold, release, power off. The fake is declared before the
// client, so the client is destroyed first.
TEST_F(LogindPower, HoldsThePowerKeyAndGivesItBackBeforePoweringOffOnce) {
  CFakeLogin1 login;
  CLogindPower power("Orun Deskset");
  ASSERT_TRUE(power.HoldPowerKey());
  EXPECT_TRUE(power.IsPowerKeyHeld());
  EXPECT_TRUE(power.HoldPowerKey());  // held already: no second inhibitor
  auto inhibitors = login.Inhibitors();
  ASSERT_EQ(inhibitors.size(), 1u);
  EXPECT_EQ(inhibitors[0].what, "handle-power-key");
  EXPECT_EQ(inhibitors[0].who, "Orun Deskset");
  EXPECT_EQ(inhibitors[0].mode, "block");
  EXPECT_FALSE(CFakeLogin1::IsReleased(inhibitors[0].readFd));

  power.ReleasePowerKey();
  EXPECT_FALSE(power.IsPowerKeyHeld());
  // The bus's own copy of the descriptor may go a moment after its reply
  // was read; ours must go with ReleasePowerKey, or this never holds.
  EXPECT_TRUE(test::WaitFor([&] { return CFakeLogin1::IsReleased(inhibitors[0].readFd); }));
  ASSERT_TRUE(power.PowerOff());
  const auto powerOffs = login.PowerOffs();
  ASSERT_EQ(powerOffs.size(), 1u);
  EXPECT_FALSE(powerOffs[0].first) << "the operator was asked already";
  EXPECT_FALSE(powerOffs[0].second) << "the power key was still held";
  // The log hook must stay silent on the successful path, including the repeated hold.
  EXPECT_TRUE(g_lines.empty());
}

// Here the bus works but nobody owns the service name, so connecting succeeds and the calls
// themselves fail. Exactly two lines, in call order, show that each failed request is logged once.
TEST_F(LogindPower, WithoutALoginManagerTracesAndDoesNothingElse) {
  CLogindPower power("Orun Deskset");
  EXPECT_FALSE(power.HoldPowerKey());
  EXPECT_FALSE(power.IsPowerKeyHeld());
  EXPECT_FALSE(power.PowerOff());
  ASSERT_EQ(g_lines.size(), 2u);
  EXPECT_NE(g_lines[0].find("Holding the power key failed"), std::string::npos) << g_lines[0];
  EXPECT_NE(g_lines[1].find("Shut-down refused"), std::string::npos) << g_lines[1];
}

// Uses no fixture, so no private bus is started and the hook is set by hand. The socket path does
// not exist, so the failure comes from connecting and no method call is made.
TEST(LogindPowerWithoutBus, TracesThatThereIsNoSystemBus) {
  setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/orun-test-bus", 1);
  g_lines.clear();
  SetPlatformLogHook(&Collect);
  CLogindPower power("Orun Deskset");
  EXPECT_FALSE(power.PowerOff());
  SetPlatformLogHook(nullptr);
  unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
  ASSERT_EQ(g_lines.size(), 1u);
  EXPECT_NE(g_lines[0].find("no system bus"), std::string::npos) << g_lines[0];
}

}  // namespace
}  // namespace orun
