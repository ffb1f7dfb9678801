#pragma once
// HTTP for the service calls, on libcurl: fetching the service description,
// posting SOAP requests, an optional proxy, progress and cancelling, and
// timeouts that follow progress: a call ends when its connection cannot be
// made or when no byte moves for a while, never because it takes long.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/call_progress.h"
#include "base/error.h"
#include "server/remotable.h"

namespace quill {

// The time limits of every server call.
inline constexpr long kConnectTimeoutSeconds = 15;  // to make the connection
inline constexpr long kStallTimeoutSeconds = 30;    // with no byte moving either way
// The largest reply the client takes in: far above a synchronisation of a
// large taxpayer (a few hundred MB). A larger one is refused, not buffered.
inline constexpr std::size_t kMaxReplyBytes = std::size_t{1} << 30;

struct HttpOptions {
  std::string proxy;          // "host:port"; empty: a direct connection
  std::string proxyUser;      // credentials for the proxy; empty: none
  std::string proxyPassword;
  long connectTimeoutSeconds = kConnectTimeoutSeconds;
  long stallTimeoutSeconds = kStallTimeoutSeconds;
  CallProgress* progress = nullptr;  // bytes moved and the wish to cancel; may be null
  std::size_t maxReplyBytes = kMaxReplyBytes;
};

// The server could not be reached directly: unknown host, connection refused
// or not made within the limit.
class ConnectFailure : public Error {
 public:
  using Error::Error;
};
// The proxy failed: it cannot be reached or refuses the request (its
// credentials). The text names the proxy, never its password.
class ProxyFailure : public Error {
 public:
  using Error::Error;
};
// The operator cancelled the call. `requestSent`: the request had already
// gone out whole, so the server may have acted on it.
class CallCancelled : public Error {
 public:
  CallCancelled(const std::string& text, bool requestSent) : Error(text), requestSent(requestSent) {}
  bool requestSent;
};

// Receives a reply's body as it arrives, instead of the body being kept.
class BodyReceiver {
 public:
  virtual ~BodyReceiver() = default;
  // Before the first piece: the HTTP status and the size the server announced (0 when none).
  virtual void begin(long status, std::uint64_t announced) = 0;
  // A piece of the body. An exception thrown here ends the transfer and is rethrown.
  virtual void piece(std::string_view bytes) = 0;
};

// GET and POST; throw quill::Error (or one of the kinds above) with an
// operator message on any failure (no connection, a stalled transfer, a
// refusing proxy, an HTTP status other than 200 for a GET, a reply larger
// than maxReplyBytes).
std::string httpGet(const std::string& url, const HttpOptions& options);
// A POST answered with an HTTP error status still returns its body when it
// holds a SOAP message (a fault); `status` receives the HTTP status.
std::string httpPost(const std::string& url, const std::string& body,
                     const HttpOptions& options, long* status = nullptr);
// A POST whose reply goes to `receiver` piece by piece; returns the HTTP status.
long httpPost(const std::string& url, const std::string& body, const HttpOptions& options,
              BodyReceiver& receiver);

// The endpoint named by a service description for a service and port.
// Throws quill::Error when the description is not one or names none.
std::string endpointFromDescription(const std::string& wsdl, const std::string& service,
                                    const std::string& port);

// One call of the service's execute operation at "host:port": fetches the
// description at http://host:port/vorn/services/WSAgent?wsdl, posts the
// envelope to the endpoint it names and returns the reply envelope, decoded
// as it arrives.
WSCommandContext executeCommand(const std::string& address, const WSCommandContext& request,
                                const HttpOptions& options);

}  // namespace quill
