#pragma once
// The IPv4 socket wrapper behind all network traffic: TCP control links and
// UDP audio. It keeps the descriptor, the local, remote and last-sender
// addresses and a word of permissions saying which operations the socket's
// current role allows. Every socket is non-blocking; callers poll.
// Failures are traced and returned, never thrown.
//
// Byte order: every address and port above this layer is host order;
// network order lives only inside IpAddressRecord (addressNet, portNet), the
// form the system calls take.
//
// Threads: a socket object is used by one thread at a time (its connection
// or audio thread); it may be handed over between uses.
#include <cstdint>
#include <string>

#include "common/net/CQwave.h"

namespace orun {

struct IpAddressRecord {
  bool isInet = false;           // an AF_INET address is held
  std::uint32_t addressNet = 0;  // network order, as in sockaddr_in
  std::uint16_t portNet = 0;     // network order

  static IpAddressRecord FromHost(std::uint32_t addressHost, std::uint16_t portHost);
  std::uint32_t AddressHost() const;
  std::uint16_t PortHost() const;
  friend bool operator==(const IpAddressRecord&, const IpAddressRecord&) = default;
};

enum IpSocketPermission : std::uint32_t {
  kIpsoCreate = 0x1,
  kIpsoClose = 0x2,
  kIpsoConnect = 0x100,
  kIpsoBind = 0x200,
  kIpsoListen = 0x400,
  kIpsoAccept = 0x800,
  kIpsoSend = 0x1000000,
  kIpsoSendTo = 0x2000000,
  kIpsoReceive = 0x4000000,
};
// Connect, bind, listen and accept: a new role clears them before adding its own.
inline constexpr std::uint32_t kIpsoRoleBits = 0xFF00;

inline constexpr int kInvalidSocket = -1;
inline constexpr int kSocketError = -1;
inline constexpr int kConnectTimeoutMs = 2000;
inline constexpr int kTcpReceiveBufferBytes = 8192;
inline constexpr int kUdpReceiveBufferBytes = 65536;
// Receive and Send return these error numbers negated.
inline constexpr int kSocketErrorWouldBlock = 11;   // nothing to read / no room to send now
inline constexpr int kSocketErrorMessageSize = 90;  // a datagram larger than the caller's buffer
inline constexpr int kSocketErrorBrokenPipe = 32;   // the peer has closed the link

enum class IpProtocol : std::uint8_t { None, Tcp, Udp };

class CIpSocket2 : public CQwave {
 public:
  CIpSocket2() = default;
  virtual ~CIpSocket2();
  CIpSocket2(const CIpSocket2&) = delete;
  CIpSocket2& operator=(const CIpSocket2&) = delete;

  // Copies addresses, permissions, sizes, protocol and QoS state; never a
  // descriptor, so two objects never close the same socket.
  void CopyFrom(const CIpSocket2& other);

  // Building blocks.
  bool Create(IpProtocol protocol);
  // INADDR_NONE (255.255.255.255) clears the record instead.
  void SetLocalAddress(std::uint32_t addressHost, std::uint16_t port);
  void SetRemoteAddress(std::uint32_t addressHost, std::uint16_t port);
  bool Bind();
  // 0 when connected within the connect time-out, else kSocketError.
  int ConnectWithTimeout();
  void Shutdown();
  bool Close();
  bool SetReceiveBufferSize(int bytes);
  bool GetSendBufferSize(int* bytes);
  // 2,000 ms unless changed (tests shorten it).
  void SetConnectTimeoutMs(int ms) { m_connectTimeoutMs = ms < 0 ? 0 : ms; }

  // Roles: 0 on success, 1 on failure.
  int OpenUdp(std::uint32_t localAddressHost, std::uint16_t localPort, std::uint32_t remoteAddressHost,
              std::uint16_t remotePort);
  int OpenUdpText(const char* localText, std::uint16_t localPort, const char* remoteText, std::uint16_t remotePort);
  int ConnectTcp(std::uint32_t localAddressHost, std::uint16_t localPort, std::uint32_t remoteAddressHost,
                 std::uint16_t remotePort);
  int Connect(const char* localText, std::uint16_t localPort, const char* remoteText, std::uint16_t remotePort);
  // Port 0 lets the system choose; GetLocalPort tells which.
  int Listen(std::uint32_t addressHost, std::uint16_t port);
  // The accepted descriptor, kept until AttachAccepted takes it over;
  // kInvalidSocket when no connection is waiting.
  int Accept();
  // Takes over the listener's accepted connection; the listener may accept again.
  bool AttachAccepted(CIpSocket2& listener);

  // Traffic. Receive returns the bytes received (0: a TCP peer closed), or a
  // negated error number; a datagram larger than the buffer is detected,
  // traced and reported as -kSocketErrorMessageSize. Send returns the bytes
  // sent or a negated error number; it never raises SIGPIPE.
  int Receive(void* buffer, int length, int flags = 0);
  int ReceiveFrom(void* buffer, int length, int flags, IpAddressRecord* from);
  int Send(const void* data, int length, int flags = 0);
  int SendTo(const void* data, int length, const IpAddressRecord& to, int flags = 0);

  int GetHandle() const { return m_socket; }
  bool IsOpen() const { return m_socket != kInvalidSocket; }
  std::uint32_t GetPermissions() const { return m_permissions; }
  IpProtocol GetProtocol() const { return m_protocol; }
  const std::string& GetProtocolText() const { return m_protocolText; }
  int GetReceiveSize() const { return m_receiveSize; }
  int GetSendSize() const { return m_sendSize; }
  std::uint32_t GetRemoteAddress() const;
  std::uint16_t GetRemotePort() const;
  std::uint32_t GetLocalAddress() const;
  std::uint16_t GetLocalPort() const;                                  // host order
  const IpAddressRecord& GetRemoteRecord() const { return m_remote; }
  const IpAddressRecord& GetLastSender() const { return m_lastSender; }
  // The error number of the last failed bind or listen (0 when none), for
  // a caller that tells the operator why a port could not be served.
  int GetLastBindError() const { return m_lastBindError; }

 private:
  int ReceiveImpl(const char* who, void* buffer, int length, int flags, IpAddressRecord* from);
  int SendImpl(const void* data, int length, int flags, const IpAddressRecord* to);
  void ReadLocalAddress();
  void MarkConnected();
  // TCP links send each write at once (TCP_NODELAY).
  void SendWithoutDelay();
  int Fail(int result);  // closes the socket of a failed role and returns result

  int m_socket = kInvalidSocket;
  int m_acceptedSocket = kInvalidSocket;
  IpAddressRecord m_local;
  IpAddressRecord m_remote;
  IpAddressRecord m_lastSender;
  std::uint32_t m_permissions = kIpsoCreate;
  int m_receiveSize = 0;
  int m_sendSize = 0;
  IpProtocol m_protocol = IpProtocol::None;
  bool m_isListener = false;
  int m_lastBindError = 0;
  std::string m_protocolText;  // "TCP" or "UDP": prefixes the error lines
  int m_connectTimeoutMs = kConnectTimeoutMs;
};

}  // namespace orun
