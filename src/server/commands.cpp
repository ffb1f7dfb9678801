/*
 * Sends commands to the server and builds the client features on top of that. A table maps each
 * Command to its endpoint name, waiting and cancel texts, and flags. callCommand sends through
 * sendWatched while the operator waits, going direct first for commands marked for it and falling
 * back to the proxy. The functions built on it are a communication-password check, a connection
 * test, a client version check, a material upload and password changes. Session fields
 * ServerPassword, ServerPasswordVerified and LatestVersionInfo are shared between these functions
 * and persist across calls.
 */
#include "server/commands.h"

#include <charconv>
#include <ctime>

#ifndef _WIN32
#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include "store/accounts.h"
#include "store/config.h"
#include "base/error.h"
#include "base/names.h"
#include "store/material_types.h"
#include "store/materials.h"
#include "store/receipts.h"
#include "store/xml.h"

namespace quill {

// Returns options without a proxy when the proxy is not wanted or no proxy address is set.
// Otherwise the proxy is "address:port" with its credentials, so Address "proxy" and Port "8080"
// give "proxy:8080".
HttpOptions httpOptionsFor(ProxyUse use) {
  HttpOptions o;
  if (use == ProxyUse::Never) return o;
  const RAgent agent = ReadAgent();
  if (agent.Address.empty()) return o;
  o.proxy = agent.Address + ":" + agent.Port;
  o.proxyUser = agent.UserName;
  o.proxyPassword = agent.PassWord;
  return o;
}

// progress is referenced by the options, so it must outlive the call.
WSCommandContext sendCommand(const std::string& address, const WSCommandContext& request,
                             ProxyUse use, CallProgress& progress) {
  HttpOptions options = httpOptionsFor(use);
  options.progress = &progress;
  return executeCommand(address, request, options);
}

// ---- The server call ----------------------------------------------------------------

namespace {

// The rows must stay in Command enum order, because commandInfo indexes this table by enum value.
constexpr CommandInfo kCommands[] = {
    {Command::Login, "SyncDataCommand", "正在核对通信密码", "核对通信密码已取消", false, false, true},
    {Command::Select, "SyncDataCommand", "正在查询服务器上需要同步的数据", "查询已取消", false, false, false},
    {Command::Get, "SyncDataCommand", "正在从服务器下载同步数据", "同步已取消", false, false, false},
    {Command::ChangePassword, "UserManageCommand", "正在修改通信密码", "修改通信密码已取消", false, false, false},
    {Command::VersionCheck, "/UpSeAction", "正在检查客户端版本", "检查客户端版本已取消", false, true, false},
    {Command::Upload, "DataManageCommand", "正在上传资料", "上传已取消", true, false, false},
};
// These checks fail the build if a command is added without a row, or if the rows fall out of enum
// order.
static_assert(std::size(kCommands) == static_cast<size_t>(Command::Count));
constexpr bool inEnumOrder() {
  for (size_t i = 0; i < std::size(kCommands); ++i)
    if (kCommands[i].command != static_cast<Command>(i)) return false;
  return true;
}
static_assert(inEnumOrder());

// One request, sent while the operator watches; a failure of the transfer is
// rethrown here, a cancel with the command's own words.
WSCommandContext sendWatched(Exchange& ex, const CommandSender& send, const CommandInfo& c,
                             const std::string& address, const WSCommandContext& request, ProxyUse use) {
  CallProgress progress;
  std::optional<WSCommandContext> reply;
  std::exception_ptr failure;
  // The callable is noexcept, so an exception escaping it would terminate the program; the
  // catch-all prevents that.
  ex.op.waitForCall(c.purpose, progress, [&]() noexcept {
    try {
      reply = send(address, request, use, progress);
    } catch (...) {
      failure = std::current_exception();
    }
  });
  if (failure) {
    try {
      std::rethrow_exception(failure);
    } catch (const CallCancelled& e) {
      throw CallCancelled(c.cancelled, e.requestSent);
    }
  }
  // Reached when the wait ended with neither a reply nor a failure.
  if (!reply) throw Error("服务器的应答无法识别");
  return std::move(*reply);
}

}  // namespace

const CommandInfo& commandInfo(Command command) { return kCommands[static_cast<size_t>(command)]; }

// Builds the request from the table row and picks the update server's address or the main
// server's.
ActionForm callCommand(Exchange& ex, const CommandSender& send, Command command, ActionForm form) {
  const CommandInfo& c = commandInfo(command);
  WSCommandContext request;
  request.commandName = c.name;
  request.actionForm = std::move(form);
  request.usertrans = c.usertrans;
  const std::string address = c.updateServer ? ReadDownloadServerAddress() : ReadServerAddress();
  // Commands not marked direct-first go only through the configured proxy settings.
  if (!c.directFirst) return sendWatched(ex, send, c, address, request, ProxyUse::Configured).actionForm;
  // The direct attempt falls back only on ConnectFailure; any other failure passes through. If no
  // proxy is configured, the original failure is rethrown. A cancel during the proxy attempt
  // passes through as it is, and any other proxy failure is combined with the direct one into a
  // single message.
  try {
    return sendWatched(ex, send, c, address, request, ProxyUse::Never).actionForm;
  } catch (const ConnectFailure& direct) {
    // No direct way to the server: once more through the proxy, when there is one.
    if (ReadAgent().Address.empty()) throw;
    try {
      return sendWatched(ex, send, c, address, request, ProxyUse::Configured).actionForm;
    } catch (const CallCancelled&) {
      throw;
    } catch (const std::exception& viaProxy) {
      throw Error(std::string("直接连接服务器失败：") + direct.what() + "；经代理服务器连接也失败：" +
                  viaProxy.what());
    }
  }
}

// ---- Communication password -------------------------------------------------------

std::string GetServerPassword(Exchange& ex, const CommandSender& send) {
  Session& s = ex.session;
  // Once verified, the cached password is returned without prompting again.
  if (s.ServerPasswordVerified) return s.ServerPassword;
  std::optional<std::string> typed = ex.op.promptServerPassword();
  // When the prompt is cancelled, the previous password is returned and the verified flag is not
  // changed.
  if (!typed) return s.ServerPassword;  // cancelled: nothing changes
  // The typed password is stored before the check, so a failed login leaves it in the session, but
  // unverified.
  s.ServerPassword = *typed;
  // A refused login shows the answer's methodName text as the message.
  guarded(ex.op, [&] {
    MaterialForm form;
    form.userId = s.UserID;
    form.password = s.ServerPassword;
    form.methodName = "login";
    const MaterialForm answer = callServer(ex, send, Command::Login, std::move(form));
    if (answer.success)
      s.ServerPasswordVerified = true;
    else
      ex.op.messageBox(answer.methodName, "", kButtonsOk);
  });
  // The password is returned whether or not it was verified, so callers must check
  // ServerPasswordVerified, as UploadMaterials does.
  return s.ServerPassword;
}

// ---- Connection test ----------------------------------------------------------------

Connectivity systemConnectivity() {
  // On Windows both callables stay empty. TestServerConnection then treats the network as
  // unavailable and the server as unreachable.
  Connectivity c;
#ifndef _WIN32
  c.networkAvailable = [] {
    // The network counts as available when any interface is up and running, is not loopback, and
    // has an IPv4 or IPv6 address.
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    bool up = false;
    for (ifaddrs* i = list; i && !up; i = i->ifa_next)
      up = i->ifa_addr && (i->ifa_flags & IFF_UP) && (i->ifa_flags & IFF_RUNNING) &&
           !(i->ifa_flags & IFF_LOOPBACK) &&
           (i->ifa_addr->sa_family == AF_INET || i->ifa_addr->sa_family == AF_INET6);
    freeifaddrs(list);
    return up;
  };
  // Tries each resolved address in turn with a non-blocking connect, waiting up to 5000 ms per
  // address for the socket to become writable and then checking SO_ERROR. It stops at the first
  // success, and every socket is closed.
  c.canConnect = [](const std::string& host, const std::string& port) {
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0) return false;
    bool connected = false;
    for (addrinfo* a = found; a && !connected; a = a->ai_next) {
      int fd = ::socket(a->ai_family, a->ai_socktype, a->ai_protocol);
      if (fd < 0) continue;
      ::fcntl(fd, F_SETFL, O_NONBLOCK);
      int rc = ::connect(fd, a->ai_addr, a->ai_addrlen);
      if (rc == 0) {
        connected = true;
      } else if (errno == EINPROGRESS) {
        pollfd p{fd, POLLOUT, 0};
        int err = 0;
        socklen_t len = sizeof err;
        connected = ::poll(&p, 1, 5000) == 1 &&
                    ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0;
      }
      ::close(fd);
    }
    freeaddrinfo(found);
    return connected;
  };
#endif
  return c;
}

namespace {
// Decides from the text alone: "localhost", "::1" or any address starting with "127.".
bool isLoopbackHost(const std::string& host) {
  return host == "localhost" || host.starts_with("127.") || host == "::1";
}
}  // namespace

bool TestServerConnection(Operator& op, const Connectivity& net) {
  bool ok = false;
  guarded(op, [&] {
    const std::string address = ReadServerAddress();
    // Splits at the last colon, so "example.org:8080" gives host "example.org" and port "8080".
    // With no colon, the whole address is the host and the port is "80".
    const size_t colon = address.rfind(':');
    const std::string host = address.substr(0, colon);
    const std::string port = colon == std::string::npos ? "80" : address.substr(colon + 1);
    // A server on this machine needs no network.
    if (!isLoopbackHost(host) && !(net.networkAvailable && net.networkAvailable())) {
      op.warn("没有可用的网络连接，请检查网络！", kCaptionError);
      return;
    }
    // An empty canConnect counts as failure.
    ok = net.canConnect && net.canConnect(host, port);
    if (ok)
      op.warn("连接服务器成功！", kCaptionConfirm);
    else
      op.warn("连接服务器失败，请稍候再试！", kCaptionError);
  });
  // True only when the connection succeeded and the success message was shown.
  return ok;
}

// ---- Version check ------------------------------------------------------------------

bool CheckClientVersion(Exchange& ex, const CommandSender& send) {
  Session& s = ex.session;
  // Once a latest version is known from an earlier check, later calls compare it with the
  // session's version without contacting the server.
  if (!s.LatestVersionInfo.empty()) {
    if (s.LatestVersionInfo == s.Version) return true;
    ex.op.warn("软件版本低，升级后再试！", kCaptionError);
    return false;
  }
  try {
    UpSeForm form;
    form.productId = ReadProductId();
    form.versionInfo = ReadVersionInfo();
    const UpSeForm answer = callServer(ex, send, Command::VersionCheck, std::move(form));
    if (!answer.pvsVo) throw Error("更新服务器的应答无法识别");
    // The latest version is kept for later calls even when this answer says an update is needed.
    // This first check decides by needUpdate.
    s.LatestVersionInfo = answer.pvsVo->currentVersion;
    if (answer.pvsVo->needUpdate) {
      ex.op.warn("软件版本低，升级后再试！", kCaptionError);
      return false;
    }
    return true;
  } catch (const CallCancelled& e) {
    ex.op.warn(e.what(), kCaptionError);
    return false;
  } catch (const ProxyFailure& e) {
    // The configured proxy is at fault: say so rather than blame the server.
    ex.op.warn(e.what(), kCaptionError);
    return false;
  } catch (const std::exception&) {
    ex.op.warn("连接服务器失败，请稍后再试！", kCaptionError);
    return false;
  }
}

// ---- Upload -------------------------------------------------------------------------

std::string ReadMaterialText(const std::string& path) {
  // The document is re-serialised in the store encoding before it is sent.
  xml::Document doc = xml::Document::load(path);
  doc.setEncoding(xml::kStoreEncoding);
  return doc.toText();
}

// The whole string must parse as an integer: "12a", "" and " 1" give no status. Codes 1, 2, 3, 4
// and 18 map to their own statuses, and any other integer, such as 0, 7 or -5, maps to
// kStatusUploaded.
std::optional<TaxStatus> statusForResult(const std::string& result) {
  long long code = 0;
  const char* b = result.data();
  const char* e = b + result.size();
  auto [p, ec] = std::from_chars(b, e, code);
  if (result.empty() || ec != std::errc() || p != e) return std::nullopt;
  switch (code) {
    case 1:
      return kStatusPendingLevy;
    case 2:
      return kStatusPendingRemittance;
    case 3:
      return kStatusInTransit;
    case 4:
      return kStatusBooked;
    case 18:
      return kStatusNilReturn;
    default:
      return kStatusUploaded;
  }
}

// With no hook the text passes unchanged. A hook status of -1 refuses the text after showing the
// hook's message, and any other status replaces the text with the hook's.
std::optional<std::string> passHook(const TextHook& hook, const std::string& text, Operator& op) {
  if (!hook) return text;
  HookResult r = hook(text);
  if (r.status == -1) {
    op.messageBox(r.text, "", kButtonsOk);
    return std::nullopt;
  }
  return std::move(r.text);
}

namespace {

// The time of day of the answer beside the clock's date.
std::string answerTime(const Clock& clock) {
  // The time of day comes from the system clock in local time, while the date comes from ex.clock.
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char hms[16];
  std::strftime(hms, sizeof hms, "%H:%M:%S", &local);
  return isoText(clock.today()) + " " + hms;
}

// The server's answer kept as the batch's receipt. The upload has succeeded
// and is recorded whatever happens here; a receipt that cannot be written is
// said, not hidden.
void keepReceipt(Exchange& ex, const InfomationVO& answer, const std::string& transType,
                 const std::vector<RSimpleInfo>& entries) {
  // Works on a copy of the entries. An entry with no version takes the index's version, then the
  // file's own non-empty version replaces it. An entry with no type name takes the type's
  // indexName, or its caption when indexName is empty. Failing to read the index or a file is
  // tolerated. Any other failure is caught by the outer try and reported as a warning.
  try {
    const std::string folder = userFolder(ex.session.UserID);
    // The version sent is the file's own (else the index's); the name is the type's.
    std::vector<RSimpleInfo> sent = entries;
    InfoList indexed;
    try {
      indexed = searchIndex(ex.session.UserID, "", "", "", "", "");
    } catch (const std::exception&) {
      // the states were just written to it; a version the file names stands
    }
    for (RSimpleInfo& e : sent) {
      for (const RSimpleInfo& i : indexed)
        if (i.MaterialId == e.MaterialId && e.Version.empty()) e.Version = i.Version;
      const MaterialTypeInfo* t = findMaterialType(e.MaterialTypeCode);
      if (t && e.MaterialTypeName.empty()) e.MaterialTypeName = *t->indexName ? t->indexName : t->caption;
      try {
        const auto facts = readMaterialFacts(folder + e.FileName);
        if (facts && !facts->Version.empty()) e.Version = facts->Version;
      } catch (const std::exception&) {
        // read a moment ago for the upload; the index's version stands
      }
    }
    addReceipt(folder, makeReceipt(answer.result, answer.dealMsg, answerTime(ex.clock), transType,
                                   ex.session.UserID, sent));
  } catch (const std::exception& e) {
    ex.op.warn(std::string("上传成功，但回执未能保存：") + e.what(), kCaptionError);
  }
}

}  // namespace

// Runs in this order: version check, reading every file, outgoing hooks, password, server call,
// then status updates and the receipt. Any failure before the server call stops the upload with
// nothing sent.
void UploadMaterials(Exchange& ex, std::vector<RSimpleInfo>& entries, const std::string& transType,
                     const CommandSender& send) {
  if (!CheckClientVersion(ex, send)) return;
  Session& s = ex.session;
  InfomationVO info;
  // A material that cannot be read stops everything before anything is sent.
  if (!guarded(ex.op, [&] {
        const std::string folder = userFolder(s.UserID);
        for (const RSimpleInfo& entry : entries) {
          // File names that are not a single safe path component are refused, which stops the
          // whole batch.
          if (!isSafePathComponent(entry.FileName))
            throw Error("材料文件名“" + entry.FileName + "”不在用户文件夹内，已拒绝上传。");
          info.dataArray.push_back(ReadMaterialText(folder + entry.FileName));
        }
      }))
    return;
  // A refusing hook abandons the upload before anything is sent.
  for (std::string& text : info.dataArray) {
    // A refusal for any one text abandons the whole batch, even after earlier texts have passed.
    auto passed = passHook(ex.hooks.outgoing, text, ex.op);
    if (!passed) return;
    text = std::move(*passed);
  }
  info.transType = transType;
  info.userId = s.UserID;
  // This may prompt for the password. An unverified password ends the upload here.
  info.password = GetServerPassword(ex, send);
  if (!s.ServerPasswordVerified) {
    ex.op.warn("认证密码错误，不允许上传资料！", kCaptionError);
    return;
  }
  try {
    const InfomationVO answer = callServer(ex, send, Command::Upload, std::move(info));
    // When the server refuses, its dealMsg is shown and no state changes.
    if (!answer.success) {
      ex.op.warn(answer.dealMsg, kCaptionError);
      return;
    }
    // A result that is no integer names no status: each material keeps the
    // state it had rather than losing it.
    if (const auto status = statusForResult(answer.result)) {
      const std::string today = isoText(ex.clock.today());
      // Each entry gets the status, today's date as both the declare and occur dates, and the user
      // id, and setMaterialState writes it.
      for (RSimpleInfo& entry : entries) {
        entry.TaxStutasCode = status->code;
        entry.TaxStutasName = status->name;
        entry.DeclareDate = entry.OccurTime = today;
        entry.UserId = s.UserID;
        setMaterialState(entry);
      }
    }
    ex.op.warn(answer.dealMsg, kCaptionSuccess);
    // The receipt is built from the entries just updated.
    keepReceipt(ex, answer, transType, entries);
  } catch (const CallCancelled& e) {
    // Once the request has gone out whole the server may have taken it: the
    // index stays as it is, and the operator is not told that it failed.
    ex.op.warn(e.requestSent ? kUploadOutcomeUnknown : e.what(), kCaptionError);
  } catch (const ProxyFailure& e) {
    ex.op.warn(e.what(), kCaptionError);
  } catch (const std::exception&) {
    ex.op.warn("未知原因上传失败，请稍后再试！", kCaptionError);
  }
}

// ---- Password changes -------------------------------------------------------------

int ChangeLocalPassword(const std::string& userId, const std::string& current,
                        const std::string& newPassword) {
  // Scans every account under the root whose UserId matches. A matching current password replaces
  // the stored value with the new hash and gives 0, and a mismatch gives 1. The result is also 1
  // when no account matches. If several accounts share the id, the last one decides the result.
  // The file is saved in every case.
  xml::Document doc = xml::Document::load(kLoginFile);
  int result = 1;
  for (xml::Node account = doc.root().firstChild(); account; account = account.nextSibling()) {
    if (account.childText("UserId") != userId) continue;
    xml::Node password = account.child("Password");
    if (!passwordMatches(password.text(), current)) {
      result = 1;
    } else {
      // Creates the Password element when the account has none.
      if (!password) password = account.append("Password");
      password.setText(hashPassword(newPassword));
      result = 0;
    }
  }
  doc.save(kLoginFile);
  return result;
}

bool ChangeServerPassword(Exchange& ex, const std::string& current, const std::string& newPassword,
                          const CommandSender& send) {
  // On success the session takes the new password and marks it verified, so GetServerPassword will
  // not prompt again. A refusal shows returnMsg and returns false. Failures of the call itself are
  // not caught here.
  UserVO user;
  user.userId = ex.session.UserID;
  user.password = current;
  user.newPwd = newPassword;
  user.action = "changePwd";
  const UserVO answer = callServer(ex, send, Command::ChangePassword, std::move(user));
  if (answer.success) {
    ex.session.ServerPassword = newPassword;
    ex.session.ServerPasswordVerified = true;
    return true;
  }
  ex.op.messageBox(answer.returnMsg, "", kButtonsOk);
  return false;
}

}  // namespace quill
