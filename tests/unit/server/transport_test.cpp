/*
 * Tests the HTTP and SOAP transport against loopback listeners, each served by a peer thread.
 * Covered: reading the endpoint from a service description, a command call made as a GET of the
 * description followed by a POST of the envelope, and the exception class and text of each kind of
 * failure. Also covered: refusals by proxies, stalls and cancels with their progress counts, and
 * the reply size limit. A peer thread accepts one connection per request, in the order the client
 * makes them, so its steps must mirror the client's calls or both sides wait on each other.
 */
#include "server/transport.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

#include "base/error.h"
#include "support/loopback_server.h"

namespace quill {

using namespace testing::loopback;

namespace {

// Runs f and returns the text of the Error it throws, or an empty string if it throws nothing.
// Other exception types propagate to the test.
std::string errorOf(auto&& f) {
  try {
    f();
  } catch (const Error& e) {
    return e.what();
  }
  return "";
}

}  // namespace

TEST(Transport, EndpointComesFromTheServiceDescription) {
  // Looks up the address of the named service and port. An unknown service, or a page that is no
  // service description, throws.
  EXPECT_EQ(endpointFromDescription(wsdl("http://10.1.2.3:8080/vorn/services/WSAgent"),
                                    "WSAgentService", "WSAgent"),
            "http://10.1.2.3:8080/vorn/services/WSAgent");
  EXPECT_THROW(endpointFromDescription(wsdl("x"), "NoSuchService", "WSAgent"), Error);
  EXPECT_THROW(endpointFromDescription("<html>login page</html>", "WSAgentService", "WSAgent"), Error);
}

TEST(Transport, ACallFetchesTheDescriptionThenPostsTheEnvelope) {
  Listener server;
  std::string getRequest, postRequest;
  std::thread peer([&] {
    int c = ::accept(server.fd, nullptr, nullptr);
    getRequest = readRequest(c);
    // The description points back at this listener, so the POST that follows arrives on the second
    // accept.
    respond(c, wsdl("http://" + server.address() + "/vorn/services/WSAgent"));
    c = ::accept(server.fd, nullptr, nullptr);
    postRequest = readRequest(c);
    // The reply: the same context with the form answered.
    WSCommandContext reply;
    reply.commandName = "UserManageCommand";
    reply.actionForm = UserVO{"u", "", "", true, "修改成功", "changePwd"};
    respond(c, soap::encodeCall(kServiceNs, "executeResponse", "executeReturn", toValue(reply)));
  });
  WSCommandContext request;
  request.commandName = "UserManageCommand";
  request.actionForm = UserVO{"u", "old", "new", false, "", "changePwd"};
  CallProgress progress;
  HttpOptions options;
  options.progress = &progress;
  WSCommandContext reply = executeCommand(server.address(), request, options);
  peer.join();
  // Both transfers counted: the description and the reply received, the request sent.
  EXPECT_GT(progress.received(), 600);
  EXPECT_GE(progress.sent(), static_cast<long long>(postRequest.size() - postRequest.find("\r\n\r\n") - 4));
  EXPECT_TRUE(progress.requestSent());
  EXPECT_TRUE(getRequest.starts_with("GET /vorn/services/WSAgent?wsdl HTTP/1.1")) << getRequest;
  EXPECT_TRUE(postRequest.starts_with("POST /vorn/services/WSAgent HTTP/1.1")) << postRequest;
  EXPECT_NE(postRequest.find("Content-Type: text/xml; charset=utf-8"), std::string::npos);
  // The request form's new password is encoded as a typed string element in the envelope.
  EXPECT_NE(postRequest.find("<newPwd xsi:type=\"xsd:string\">new</newPwd>"), std::string::npos);
  ASSERT_TRUE(std::holds_alternative<UserVO>(reply.actionForm));
  EXPECT_TRUE(std::get<UserVO>(reply.actionForm).success);
  EXPECT_EQ(std::get<UserVO>(reply.actionForm).returnMsg, "修改成功");
}

// The reply is decoded as it arrives: an error page, a fault and a reply cut
// short each end the call with their own words.
TEST(Transport, ACallAnsweredOtherwiseThanWithAReplySaysHow) {
  const std::string fault =
      "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\"><soapenv:Body>"
      "<soapenv:Fault><faultcode>soapenv:Server</faultcode><faultstring>命令无法执行</faultstring>"
      "</soapenv:Fault></soapenv:Body></soapenv:Envelope>";
  WSCommandContext answered;
  answered.actionForm = UserVO{"u", "", "", true, "修改成功", "changePwd"};
  const std::string whole = soap::encodeCall(kServiceNs, "executeResponse", "executeReturn", toValue(answered));
  // Three ways to answer a call. A non-SOAP 502 page gives a message naming HTTP 502, a SOAP fault
  // gives its faultstring, and half a valid reply under 200 OK gives the incomplete-reply message,
  // whose position part varies and is matched by prefix.
  struct Case {
    std::string body;
    const char* status;
    std::string error;
  } cases[] = {
      {"<html><body>Bad Gateway</body></html>", "502 Bad Gateway", "HTTP 502"},
      {fault, "500 Internal Server Error", "服务器返回错误：命令无法执行"},
      {whole.substr(0, whole.size() / 2), "200 OK", "服务器的应答不完整或无法解析（第 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    // Each case gets a new listener, because its peer accepts exactly two connections.
    Listener server;
    std::thread peer([&] {
      int s = ::accept(server.fd, nullptr, nullptr);
      readRequest(s);
      respond(s, wsdl("http://" + server.address() + "/vorn/services/WSAgent"));
      s = ::accept(server.fd, nullptr, nullptr);
      readRequest(s);
      respond(s, c.body, c.status);
    });
    WSCommandContext request;
    request.actionForm = UserVO{};
    const std::string error = errorOf([&] { executeCommand(server.address(), request, HttpOptions{}); });
    peer.join();
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
}

TEST(Transport, FailuresEndWithAClearMessageOfTheirKind) {
  // The port of a listener already closed, so connecting there finds nothing listening.
  int closedPort;
  {
    Listener gone;
    closedPort = gone.port;
  }
  const std::string closed = "127.0.0.1:" + std::to_string(closedPort);
  HttpOptions viaClosedProxy;
  viaClosedProxy.proxy = closed;
  viaClosedProxy.proxyUser = "office";
  viaClosedProxy.proxyPassword = "proxy-pw-4711";
  // A failed direct connection must throw ConnectFailure, and a failed connection to the proxy
  // must throw ProxyFailure naming the proxy's address. Anything else falls to the Error branch
  // and fails the kind check.
  struct Case {
    const char* name;
    std::string url;
    HttpOptions options;
    std::string kind;  // the error class
    std::string text;  // a part of its text
  } cases[] = {
      {"no server", "http://" + closed + "/", {}, "connect", "无法连接服务器"},
      {"no proxy", "http://tax.example/", viaClosedProxy, "proxy", "无法连接代理服务器（" + closed + "）"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string kind, text;
    try {
      httpGet(c.url, c.options);
    } catch (const ConnectFailure& e) {
      kind = "connect", text = e.what();
    } catch (const ProxyFailure& e) {
      kind = "proxy", text = e.what();
    } catch (const Error& e) {
      kind = "other", text = e.what();
    }
    EXPECT_EQ(kind, c.kind) << text;
    EXPECT_NE(text.find(c.text), std::string::npos) << text;
    // The proxy password must never appear in the message.
    EXPECT_EQ(text.find("proxy-pw-4711"), std::string::npos) << text;
  }

  // An HTTP error without a SOAP body.
  Listener broken;
  // A 502 with an HTML body, answered to a plain POST, must still name the status.
  std::thread peer([&] {
    int c = ::accept(broken.fd, nullptr, nullptr);
    readRequest(c);
    respond(c, "<html>Bad Gateway</html>", "502 Bad Gateway");
  });
  const std::string badGateway = errorOf([&] { httpPost("http://" + broken.address() + "/", "x", HttpOptions{}); });
  peer.join();
  EXPECT_NE(badGateway.find("502"), std::string::npos) << badGateway;
}

// A proxy that refuses the credentials: the message names the proxy and never
// its password.
TEST(Transport, AProxyRefusingItsCredentialsIsNamed) {
  Listener proxy;
  std::atomic<bool> stop{false};
  // The peer answers every request with 407. A 50 ms poll lets the loop see stop between requests,
  // and the loop is needed because two calls arrive. Without credentials the message asks for
  // them; with credentials it reports them as refused. Both name the proxy.
  std::thread peer([&] {
    while (!stop) {
      pollfd p{proxy.fd, POLLIN, 0};
      if (::poll(&p, 1, 50) != 1) continue;
      int c = ::accept(proxy.fd, nullptr, nullptr);
      readRequest(c);
      const std::string out =
          "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"office\"\r\n"
          "Content-Length: 0\r\nConnection: close\r\n\r\n";
      ::send(c, out.data(), out.size(), 0);
      ::close(c);
    }
  });
  HttpOptions o;
  o.proxy = proxy.address();
  const std::string none = errorOf([&] { httpGet("http://tax.example/", o); });
  o.proxyUser = "office";
  o.proxyPassword = "proxy-pw-4711";
  const std::string wrong = errorOf([&] { httpPost("http://tax.example/", "<x/>", o); });
  stop = true;
  peer.join();
  EXPECT_EQ(none, "代理服务器（" + proxy.address() + "）要求用户名和密码（HTTP 407），请在代理设置中填写");
  EXPECT_EQ(wrong, "代理服务器（" + proxy.address() + "）不接受所设的用户名和密码（HTTP 407），请检查代理设置");
}

// A server that accepts and never answers: the call ends after the stall
// limit (no byte moving), or at once when the operator cancels; a cancel
// tells whether the request had gone out whole.
TEST(Transport, ASilentServerStallsOrIsCancelled) {
  Listener silent;  // accepts connections in its backlog, never reads, never answers
  HttpOptions quick;
  quick.stallTimeoutSeconds = 1;
  // With a one-second stall limit, a server that never answers ends the call with a timeout naming
  // the URL and the limit.
  const std::string stalled = errorOf([&] { httpGet("http://" + silent.address() + "/", quick); });
  EXPECT_EQ(stalled, "连接服务器超时（http://" + silent.address() + "/）：1秒没有收到任何数据，请稍后再试");

  // A GET cancelled while it waits for the description has not sent its request. A 100-byte POST
  // fits into the socket buffers and counts as sent whole. 64 MiB cannot fit while nobody reads,
  // so it has not.
  struct Case {
    const char* name;
    size_t bodySize;  // 0: a GET
    bool requestSent;
  } cases[] = {
      {"waiting for the description", 0, false},
      {"a small request out whole", 100, true},
      // More than the socket buffers hold while nobody reads.
      {"a large request stuck on its way", 64u << 20, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CallProgress progress;
    HttpOptions o;  // the real limits: only the cancel can end it soon
    o.progress = &progress;
    // For a GET it cancels after one 300 ms wait. For a POST it checks every 300 ms until the sent
    // count is above zero and has stopped changing, for at most 50 rounds (about 15 s), and then
    // cancels.
    std::thread operatorHand([&] {
      // Cancels once the request's bytes have stopped moving for a moment.
      long long last = 0;
      for (int i = 0; i < 50; ++i) {
        last = progress.sent();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        if (c.bodySize == 0 || (last > 0 && progress.sent() == last)) break;
      }
      progress.cancel();
    });
    const std::string url = "http://" + silent.address() + "/";
    // Set only by CallCancelled; any other outcome leaves it empty and fails the assertion.
    std::optional<bool> sent;
    try {
      if (c.bodySize == 0)
        httpGet(url, o);
      else
        httpPost(url, std::string(c.bodySize, 'x'), o);
    } catch (const CallCancelled& e) {
      sent = e.requestSent;
    } catch (const Error& e) {
      ADD_FAILURE() << e.what();
    }
    operatorHand.join();
    ASSERT_TRUE(sent.has_value());
    EXPECT_EQ(*sent, c.requestSent);
    // The silent server sent nothing, so received must stay 0, and each POST must have moved some
    // bytes.
    EXPECT_EQ(progress.received(), 0);
    if (c.bodySize) {
      EXPECT_GT(progress.sent(), 0);
    }
  }
}

TEST(Transport, AReplyAboveTheLimitIsRefusedNotBuffered) {
  // Announced by its length, and sent without one until the peer closes.
  for (bool announced : {true, false}) {
    Listener server;
    std::thread peer([&] {
      int c = ::accept(server.fd, nullptr, nullptr);
      readRequest(c);
      const std::string body(3 << 20, 'x');
      std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\n";
      head += announced ? "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n"
                        : std::string("Connection: close\r\n\r\n");
      ::send(c, head.data(), head.size(), MSG_NOSIGNAL);
      for (size_t sent = 0; sent < body.size();) {
        ssize_t n = ::send(c, body.data() + sent, body.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;  // the client gave up
        sent += static_cast<size_t>(n);
      }
      ::close(c);
    });
    HttpOptions small;
    small.maxReplyBytes = 1 << 20;
    const std::string refused = errorOf([&] { httpPost("http://" + server.address() + "/", "x", small); });
    peer.join();
    EXPECT_NE(refused.find("服务器的应答超过 1 MB 的上限"), std::string::npos) << announced << refused;
  }
  // The default limit is at least 1 GiB, so ordinary replies are never refused by it.
  EXPECT_GE(HttpOptions{}.maxReplyBytes, size_t{1} << 30);
}

}  // namespace quill
