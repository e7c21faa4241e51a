/*
 * Talks to logind over D-Bus to block its handling of the power key and to power the machine off.
 * Each request opens its own bus connection and drops it on return. What outlives the call is the
 * inhibitor's descriptor, which keeps the block in force until ReleasePowerKey or the destructor
 * closes it. Failures are logged and returned as false, with the object's state unchanged.
 */
#include "platform/power/CLogindPower.h"

#include <gio/gio.h>
#include <gio/gunixfdlist.h>
#include <unistd.h>

#include <memory>

#include "platform/PlatformLog.h"

namespace orun {
namespace {

constexpr const char* kService = "org.freedesktop.login1";
constexpr const char* kPath = "/org/freedesktop/login1";
constexpr const char* kManager = "org.freedesktop.login1.Manager";
// A call that gets no answer gives up rather than hang the shut-down.
constexpr int kCallTimeoutMs = 10000;

// unique_ptr never calls its deleter on null, so these deleters need no check of their own, though
// several GLib calls below can return null.
struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
struct VariantUnref {
  void operator()(GVariant* value) const { g_variant_unref(value); }
};
struct ErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};
using ConnectionPtr = std::unique_ptr<GDBusConnection, GObjectUnref>;
using VariantPtr = std::unique_ptr<GVariant, VariantUnref>;
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;

// A connection of our own to the system bus: GIO's shared one would keep a
// bus that has gone away.
ConnectionPtr ConnectSystemBus(const char* purpose) {
  // One error variable serves both calls. GLib wants it null on entry, and it is: the second call
  // runs only when the first succeeded.
  GError* error = nullptr;
  gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SYSTEM, nullptr, &error);
  GDBusConnection* connection = nullptr;
  if (address) {
    // The message-bus flag makes GIO register with the bus daemon; without it the connection would
    // have no name and could not call a service.
    connection = g_dbus_connection_new_for_address_sync(
        address,
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    g_free(address);
  }
  if (!connection) {
    ErrorPtr owned(error);
    PlatformLog("%s: no system bus: %s", purpose, owned ? owned->message : "unknown error");
  }
  return ConnectionPtr(connection);
}

}  // namespace

CLogindPower::CLogindPower(std::string who) : m_who(std::move(who)) {}

// The descriptor is a plain int that nothing else closes, so the block would otherwise last until
// the process ends.
CLogindPower::~CLogindPower() { ReleasePowerKey(); }

bool CLogindPower::HoldPowerKey() {
  // A second request would overwrite the first descriptor, which could then no longer be closed.
  if (m_inhibitorFd >= 0) return true;
  const ConnectionPtr bus = ConnectSystemBus("Holding the power key");
  if (!bus) return false;
  GError* error = nullptr;
  GUnixFDList* fds = nullptr;
  // The call takes over the floating parameter variant, so only the reply, the descriptor list and
  // the error need owners here.
  VariantPtr reply(g_dbus_connection_call_with_unix_fd_list_sync(
      bus.get(), kService, kPath, kManager, "Inhibit",
      g_variant_new("(ssss)", "handle-power-key", m_who.c_str(), "The panel asks before it shuts down", "block"),
      G_VARIANT_TYPE("(h)"), G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, &fds, nullptr, &error));
  std::unique_ptr<GUnixFDList, GObjectUnref> fdList(fds);
  if (!reply) {
    ErrorPtr owned(error);
    PlatformLog("Holding the power key failed: %s", owned->message);
    return false;
  }
  // The reply's "h" value is an index into the descriptor list that came with the message, not a
  // descriptor, so it is checked against the list's length before use.
  gint32 handle = -1;
  g_variant_get(reply.get(), "(h)", &handle);
  if (!fdList || handle < 0 || handle >= g_unix_fd_list_get_length(fdList.get())) {
    PlatformLog("Holding the power key failed: the login manager sent no descriptor");
    return false;
  }
  // A duplicate of our own; the list closes its copies.
  m_inhibitorFd = g_unix_fd_list_get(fdList.get(), handle, &error);
  if (m_inhibitorFd < 0) {
    ErrorPtr owned(error);
    PlatformLog("Holding the power key failed: %s", owned->message);
    return false;
  }
  return true;
}

void CLogindPower::ReleasePowerKey() {
  if (m_inhibitorFd < 0) return;
  close(m_inhibitorFd);
  // Resetting to -1 makes a second release do nothing; closing the old number again could hit a
  // descriptor opened since.
  m_inhibitorFd = -1;
}

// Does not touch the inhibitor: a caller who wants the power key given back first calls
// ReleasePowerKey beforehand. True means that logind accepted the request, not that the machine is
// already off.
bool CLogindPower::PowerOff() {
  const ConnectionPtr bus = ConnectSystemBus("Shut-down");
  if (!bus) return false;
  GError* error = nullptr;
  // Not interactive: the operator has answered the panel's own question.
  VariantPtr reply(g_dbus_connection_call_sync(bus.get(), kService, kPath, kManager, "PowerOff",
                                               g_variant_new("(b)", FALSE), nullptr, G_DBUS_CALL_FLAGS_NONE,
                                               kCallTimeoutMs, nullptr, &error));
  // A time-out, a missing service and a refusal all arrive here as a null reply with the error
  // set.
  if (!reply) {
    ErrorPtr owned(error);
    PlatformLog("Shut-down refused: %s", owned->message);
    return false;
  }
  return true;
}

}  // namespace orun
