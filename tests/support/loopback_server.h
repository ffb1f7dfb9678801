#pragma once
// A stand-in HTTP server on loopback for one test: a listening socket on a
// free port (which accepts connections into its backlog without a word), and
// the pieces to read a request and answer it.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

namespace quill::testing::loopback {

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
    ::listen(fd, 16);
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
inline std::string readRequest(int c) {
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

inline void respond(int c, const std::string& body, const char* status = "200 OK") {
  std::string out = std::string("HTTP/1.1 ") + status + "\r\nContent-Type: text/xml; charset=utf-8\r\n" +
                    "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
  ::send(c, out.data(), out.size(), 0);
  ::close(c);
}

inline std::string wsdl(const std::string& location) {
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

}  // namespace quill::testing::loopback
