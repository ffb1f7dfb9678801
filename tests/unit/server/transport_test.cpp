#include "server/transport.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "base/error.h"

namespace quill {

namespace {

// A listening socket on a free loopback port.
struct Listener {
  int fd = -1;
  int port = 0;
  Listener() {
    fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd, 4);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
  }
  ~Listener() {
    if (fd >= 0) ::close(fd);
  }
  std::string address() const { return "127.0.0.1:" + std::to_string(port); }
};

// Reads one HTTP request (headers and a Content-Length body).
std::string readRequest(int c) {
  std::string in;
  char buf[4096];
  size_t headerEnd = std::string::npos, need = 0;
  while (true) {
    ssize_t n = ::recv(c, buf, sizeof buf, 0);
    if (n <= 0) break;
    in.append(buf, static_cast<size_t>(n));
    if (headerEnd == std::string::npos && (headerEnd = in.find("\r\n\r\n")) != std::string::npos) {
      size_t cl = in.find("Content-Length: ");
      need = cl == std::string::npos ? 0 : std::stoul(in.substr(cl + 16));
    }
    if (headerEnd != std::string::npos && in.size() >= headerEnd + 4 + need) break;
  }
  return in;
}

void respond(int c, const std::string& body, const char* status = "200 OK") {
  std::string out = std::string("HTTP/1.1 ") + status + "\r\nContent-Type: text/xml; charset=utf-8\r\n" +
                    "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
  ::send(c, out.data(), out.size(), 0);
  ::close(c);
}

std::string wsdl(const std::string& location) {
  return R"(<?xml version="1.0" encoding="UTF-8"?>
<wsdl:definitions targetNamespace="urn:WSAgent" xmlns:wsdl="http://schemas.xmlsoap.org/wsdl/"
    xmlns:wsdlsoap="http://schemas.xmlsoap.org/wsdl/soap/">
 <wsdl:service name="Other"><wsdl:port name="WSAgent"><wsdlsoap:address location="http://wrong/"/></wsdl:port></wsdl:service>
 <wsdl:service name="WSAgentService">
  <wsdl:port binding="impl:WSAgentSoapBinding" name="WSAgent">
   <wsdlsoap:address location=")" + location + R"("/>
  </wsdl:port>
 </wsdl:service>
</wsdl:definitions>)";
}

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
  WSCommandContext reply = executeCommand(server.address(), request, HttpOptions{});
  peer.join();
  EXPECT_TRUE(getRequest.starts_with("GET /vorn/services/WSAgent?wsdl HTTP/1.1")) << getRequest;
  EXPECT_TRUE(postRequest.starts_with("POST /vorn/services/WSAgent HTTP/1.1")) << postRequest;
  EXPECT_NE(postRequest.find("Content-Type: text/xml; charset=utf-8"), std::string::npos);
  EXPECT_NE(postRequest.find("<newPwd xsi:type=\"xsd:string\">new</newPwd>"), std::string::npos);
  ASSERT_TRUE(std::holds_alternative<UserVO>(reply.actionForm));
  EXPECT_TRUE(std::get<UserVO>(reply.actionForm).success);
  EXPECT_EQ(std::get<UserVO>(reply.actionForm).returnMsg, "修改成功");
}

TEST(Transport, NoServerOrASilentOneEndsWithAClearMessage) {
  int closedPort;
  {
    Listener gone;
    closedPort = gone.port;
  }
  const std::string refused = errorOf([&] {
    httpGet("http://127.0.0.1:" + std::to_string(closedPort) + "/", HttpOptions{});
  });
  EXPECT_NE(refused.find("无法连接服务器"), std::string::npos) << refused;

  Listener silent;  // accepts connections in its backlog, never answers
  HttpOptions quick;
  quick.totalTimeoutSeconds = 1;
  const std::string timedOut = errorOf([&] { httpGet("http://" + silent.address() + "/", quick); });
  EXPECT_NE(timedOut.find("超时"), std::string::npos) << timedOut;

  // An HTTP error without a SOAP body.
  Listener broken;
  std::thread peer([&] {
    int c = ::accept(broken.fd, nullptr, nullptr);
    readRequest(c);
    respond(c, "<html>Bad Gateway</html>", "502 Bad Gateway");
  });
  const std::string badGateway = errorOf([&] { httpPost("http://" + broken.address() + "/", "x", HttpOptions{}); });
  peer.join();
  EXPECT_NE(badGateway.find("502"), std::string::npos) << badGateway;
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
  EXPECT_GE(HttpOptions{}.maxReplyBytes, size_t{1} << 30);
}

}  // namespace quill
