#pragma once
// A client of a JACK server: its ports, their connections and the server's
// callbacks. The implementation is CJackClient; tests use CFakeJackClient.
//
// Threads: Open, Close, port and connection calls from one control thread.
// IJackEvents::OnProcess runs on the server's real-time thread, the other
// events on its notification thread; PortBuffer is valid only inside
// OnProcess.
#include <cstdint>
#include <string>
#include <vector>

namespace orun {

class IJackEvents {
 public:
  virtual ~IJackEvents() = default;
  // One period of frames: read input ports, fill output ports. Real time:
  // no allocation, lock, log or I/O.
  virtual void OnProcess(std::uint32_t frames) = 0;
  // The server closed the client (it stopped or threw the client out).
  virtual void OnShutdown() = 0;
  virtual void OnBufferSize(std::uint32_t frames) = 0;
  virtual void OnSampleRate(std::uint32_t rateHz) = 0;
};

// Direction seen from the client: an Input port receives audio, an Output
// port sends it. The physical ports that deliver sound from the hardware
// are outputs of the server.
enum class JackPortDirection { Input, Output };

class IJackClient {
 public:
  virtual ~IJackClient() = default;

  // Opens clientName on serverName (empty: the default server) without
  // starting a server. False when none answers.
  [[nodiscard]] virtual bool Open(const std::string& serverName, const std::string& clientName, IJackEvents& events) = 0;
  // Deactivates and closes; harmless when not open.
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;

  virtual std::uint32_t SampleRate() const = 0;
  virtual std::uint32_t BufferSize() const = 0;
  // Full names of the physical ports of a direction (as seen by the server).
  virtual std::vector<std::string> PhysicalPorts(JackPortDirection direction) const = 0;
  // Registers a port of this client; returns its handle or -1.
  [[nodiscard]] virtual int RegisterPort(const std::string& shortName, JackPortDirection direction) = 0;
  virtual std::string PortName(int port) const = 0;
  // Full names of the ports connected to a port (any client's).
  virtual std::vector<std::string> ConnectionsOf(const std::string& portName) const = 0;
  [[nodiscard]] virtual bool Connect(const std::string& source, const std::string& destination) = 0;
  [[nodiscard]] virtual bool Activate() = 0;
  virtual void Deactivate() = 0;
  // Inside OnProcess only: the port's samples for this period.
  virtual float* PortBuffer(int port, std::uint32_t frames) = 0;
};

}  // namespace orun
