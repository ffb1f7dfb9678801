/*
 * Runs tinyproxy as a child process on the given loopback port, with its config, log and pid file
 * in a fresh temporary directory and optional Basic authentication. The constructor polls the port
 * until it accepts a TCP connection, and ready() reports whether it ever did, so a test should
 * check it first. The destructor stops and reaps the child, then removes the directory. requests()
 * and forwarded() read the log file again on each call and count marker phrases in it.
 */
#pragma once
// An HTTP proxy on loopback for one test: tinyproxy in the foreground, with or
// without Basic authentication, logging every request it is asked to forward.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "support/program_folder.h"

namespace quill::integration {

class TinyProxy {
 public:
  TinyProxy(int port, const std::string& user = "", const std::string& password = "") : port_(port) {
    namespace fs = std::filesystem;
    // mkdtemp rewrites the trailing XXXXXX in place, so it needs the writable buffer that
    // tmpl.data() gives.
    std::string tmpl = (fs::temp_directory_path() / "quill-proxy-XXXXXX").string();
    dir_ = mkdtemp(tmpl.data());
    const std::string conf = (dir_ / "tinyproxy.conf").string();
    std::ofstream c(conf);
    c << "Port " << port << "\nListen 127.0.0.1\nTimeout 30\nMaxClients 20\n"
      << "LogFile \"" << (dir_ / "tinyproxy.log").string() << "\"\nLogLevel Info\n"
      << "PidFile \"" << (dir_ / "tinyproxy.pid").string() << "\"\nAllow 127.0.0.1\n"
      << "DisableViaHeader Yes\n";
    // An empty user writes no BasicAuth line, and the proxy then asks for no credentials.
    if (!user.empty()) c << "BasicAuth " << user << ' ' << password << '\n';
    // Closing flushes the config to disk before the child can read it.
    c.close();
    pid_ = fork();
    if (pid_ == 0) {
      // -d keeps tinyproxy in the foreground, so pid_ is the proxy itself and the destructor's
      // SIGTERM and waitpid reach it; a failed exec ends the child with 127 through _exit,
      // skipping the parent's destructors.
      execlp(QUILL_TINYPROXY, "tinyproxy", "-d", "-c", conf.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    // Up to 100 tries 50 ms apart, about five seconds in all; the separate final check sets
    // ready_.
    for (int i = 0; i < 100 && !accepts(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ready_ = accepts();
  }
  ~TinyProxy() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  TinyProxy(const TinyProxy&) = delete;
  TinyProxy& operator=(const TinyProxy&) = delete;

  bool ready() const { return ready_; }
  std::string port() const { return std::to_string(port_); }
  std::string log() const { return testing::ProgramFolder::read((dir_ / "tinyproxy.log").string()); }
  // Requests the proxy was asked to forward, whether it forwarded them or not.
  int requests() const { return count("Request (file descriptor"); }
  // Requests it forwarded to the server.
  int forwarded() const { return count("Established connection to host"); }

 private:
  int count(const std::string& line) const {
    const std::string l = log();
    int n = 0;
    // Searching again from at + 1 counts every occurrence, including overlapping ones.
    for (size_t at = l.find(line); at != std::string::npos; at = l.find(line, at + 1)) ++n;
    return n;
  }

  bool accepts() const {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port_));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // True only if something is listening on that loopback port at this moment.
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(fd);
    return ok;
  }

  int port_;
  std::filesystem::path dir_;
  pid_t pid_ = -1;
  bool ready_ = false;
};

}  // namespace quill::integration
