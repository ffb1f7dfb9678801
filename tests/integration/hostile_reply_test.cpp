// Hostile replies through the client's real path (service description, HTTP
// POST, SOAP decoding, the command): a loopback responder stands in for a
// service that sends a crafted reply. Each command ends with a clear message
// and leaves the index as it was.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <thread>

#include "base/session.h"
#include "base/dates.h"
#include "server/sync.h"
#include "store/doc_index.h"
#include "support/crafted_replies.h"
#include "support/program_folder.h"
#include "support/recording_operator.h"

namespace quill::integration {

namespace {

// Answers GET with a service description naming itself and every POST with
// one fixed reply, until it is destroyed.
class Responder {
 public:
  // Binds to loopback with port 0 so the system picks a free port, which getsockname reads back.
  // The serving thread starts last because description() reads port_.
  explicit Responder(std::string reply) : reply_(std::move(reply)) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd_, 8);
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  // serve() checks stop_ at least every 50 ms while idle, so join returns once any current
  // connection has been answered. The socket is closed only after the thread stops using it.
  ~Responder() {
    stop_ = true;
    thread_.join();
    ::close(fd_);
  }
  int port() const { return port_; }

 private:
  // Handles one connection at a time: it reads until the header end and any Content-Length body
  // bytes have arrived, then answers and closes the connection.
  void serve() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      const int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0) continue;
      std::string in;
      char buf[4096];
      size_t headerEnd = std::string::npos, need = 0;
      // For example, if the header ends at offset 100 with Content-Length 50, reading stops once
      // 154 bytes (100 + 4 + 50) are in.
      while (headerEnd == std::string::npos || in.size() < headerEnd + 4 + need) {
        const ssize_t n = ::recv(c, buf, sizeof buf, 0);
        // A closed or failed connection ends reading early, but a reply is still sent.
        if (n <= 0) break;
        in.append(buf, static_cast<size_t>(n));
        if (headerEnd == std::string::npos && (headerEnd = in.find("\r\n\r\n")) != std::string::npos) {
          const size_t cl = in.find("Content-Length: ");
          // 16 is the length of "Content-Length: ", and stoul reads the digits after it. Without
          // that header, no body is awaited.
          need = cl == std::string::npos ? 0 : std::stoul(in.substr(cl + 16));
        }
      }
      // A GET request, which is the description fetch, receives the description; any other request
      // receives the crafted reply.
      const std::string body = in.starts_with("GET") ? description() : reply_;
      const std::string out = "HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: " +
                              std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
      for (size_t sent = 0; sent < out.size();) {
        // MSG_NOSIGNAL stops a peer that has hung up from raising SIGPIPE in the test process.
        // Partial sends loop until everything is out.
        const ssize_t n = ::send(c, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
      }
      ::close(c);
    }
  }
  // The address points back at this responder's own port, so the client's POST after reading the
  // description arrives here too.
  std::string description() const {
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<wsdl:definitions xmlns:wsdl="http://schemas.xmlsoap.org/wsdl/" xmlns:wsdlsoap="http://schemas.xmlsoap.org/wsdl/soap/">
 <wsdl:service name="WSAgentService"><wsdl:port name="WSAgent">
  <wsdlsoap:address location="http://127.0.0.1:)" + std::to_string(port_) + R"(/vorn/services/WSAgent"/>
 </wsdl:port></wsdl:service></wsdl:definitions>)";
  }

  std::string reply_;
  int fd_ = -1;
  int port_ = 0;
  // stop_ is atomic because the destructor writes it while serve() reads it on the other thread.
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace

TEST(HostileReplies, ChainAndFanOutEndTheCommandWithAClearMessageAndLeaveTheIndex) {
  struct Case {
    const char* name;
    std::string reply;
    const char* message;
  };
  // Each crafted reply must be refused with a message containing the given text.
  const Case cases[] = {
      {"chain of 10,000 references", test::chainReply(10000), "嵌套超过 256 层"},
      {"fan-out of 24 levels", test::fanOutReply(24), "展开后过大"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Responder server(c.reply);
    testing::ProgramFolder folder;
    // config.xml points the server address at this case's responder port.
    testing::ProgramFolder::write(
        "config.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><config><Product><productId>P</productId>"
                      "<versionInfo>1.0</versionInfo></Product><ServerIp><ip>127.0.0.1</ip><port>" +
                          std::to_string(server.port()) + "</port></ServerIp><Agent><Judge>0</Judge></Agent></config>");
    std::filesystem::create_directories("xml/u1");
    createUserIndex("u1");
    // The index is read before the call so it can be compared byte for byte afterwards.
    const std::string index = testing::ProgramFolder::read("xml/u1/INFO.xml");

    Session session;
    session.UserID = session.TaxRegCode = "u1";
    testing::RecordingOperator op;
    // A password is supplied for the prompt so the call gets as far as the reply; the refused
    // reply must still leave the session unverified.
    op.passwords = {std::string("123456")};
    FixedClock clock{{2026, 12, 11}};
    Exchange ex{session, op, clock};
    const auto start = std::chrono::steady_clock::now();
    const auto offered = SelectSyncCandidates(ex, "2026-10-01", "2026-11-30", "");
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - start).count();
    // The elapsed time is printed but not asserted.
    std::cout << c.name << " (" << c.reply.size() << " bytes): ended after " << ms << " ms\n";

    // The call must return an empty result, and the last message must be an error report that
    // names the reason.
    EXPECT_FALSE(offered);
    ASSERT_FALSE(op.shown.empty());
    EXPECT_TRUE(op.last().isErrorReport);
    EXPECT_NE(op.last().text.find(c.message), std::string::npos) << op.last().text;
    EXPECT_FALSE(session.ServerPasswordVerified);
    EXPECT_EQ(testing::ProgramFolder::read("xml/u1/INFO.xml"), index);
  }
}

}  // namespace quill::integration
