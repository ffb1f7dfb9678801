#pragma once
// HTTP for the service calls, on libcurl: fetching the service description,
// posting SOAP requests, an optional proxy, and connect and whole-call
// timeouts that end in a clear message instead of a window that hangs.
#include <cstddef>
#include <string>

#include "server/remotable.h"

namespace quill {

// The largest reply the client takes in: far above a synchronisation of a
// large taxpayer (a few hundred MB). A larger one is refused, not buffered.
inline constexpr std::size_t kMaxReplyBytes = std::size_t{1} << 30;

struct HttpOptions {
  std::string proxy;          // "host:port"; empty: a direct connection
  std::string proxyUser;      // credentials for the proxy; empty: none
  std::string proxyPassword;
  long connectTimeoutSeconds = 15;
  long totalTimeoutSeconds = 120;
  std::size_t maxReplyBytes = kMaxReplyBytes;
};

// GET and POST; throw quill::Error with an operator message on any failure
// (no connection, timeout, an HTTP status other than 200 for a GET, a reply
// larger than maxReplyBytes).
std::string httpGet(const std::string& url, const HttpOptions& options);
// A POST answered with an HTTP error status still returns its body when it
// holds a SOAP message (a fault); `status` receives the HTTP status.
std::string httpPost(const std::string& url, const std::string& body,
                     const HttpOptions& options, long* status = nullptr);

// The endpoint named by a service description for a service and port.
// Throws quill::Error when the description is not one or names none.
std::string endpointFromDescription(const std::string& wsdl, const std::string& service,
                                    const std::string& port);

// One call of the service's execute operation at "host:port": fetches the
// description at http://host:port/vorn/services/WSAgent?wsdl, posts the
// envelope to the endpoint it names and returns the reply envelope.
WSCommandContext executeCommand(const std::string& address, const WSCommandContext& request,
                                const HttpOptions& options);

}  // namespace quill
