#pragma once
// The server commands as the client issues them: addressing and the proxy
// rule, the communication password, the connection test, the version check,
// uploads with their status, and the password changes.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/session.h"
#include "base/dates.h"
#include "base/error.h"
#include "base/operator.h"
#include "server/transport.h"
#include "store/doc_index.h"

namespace quill {

// What a command needs from the running client.
// The text hooks every material text and identifier passes on its way out
// and in. Each returns its text and a status: 0 lets the command go on, -1
// makes the caller show the returned text and abandon the whole command. The
// defaults pass everything through unchanged.
struct HookResult {
  std::string text;
  int status = 0;
};
using TextHook = std::function<HookResult(const std::string&)>;
struct TextHooks {
  TextHook outgoing;  // material texts of an upload, identifiers of a "get"
  TextHook incoming;  // contents received from a "get"
};
// Applies a hook; nullopt after showing its text when it refuses.
std::optional<std::string> passHook(const TextHook& hook, const std::string& text, Operator& op);

struct Exchange {
  Session& session;
  Operator& op;
  const Clock& clock;
  TextHooks hooks = {};
};

// How one request reaches the server.
enum class ProxyUse {
  Never,       // directly, whatever config.xml says
  Configured,  // through the proxy of config.xml when it names one, with its
               // user name and password when they are filled in
};
HttpOptions httpOptionsFor(ProxyUse use);

// Sends one command to an address ("host:port"), read anew from config.xml by
// the callers, publishing its progress and stopping when it is cancelled.
using CommandSender = std::function<WSCommandContext(
    const std::string& address, const WSCommandContext&, ProxyUse, CallProgress&)>;
// The real sender: through the service description, over HTTP.
WSCommandContext sendCommand(const std::string& address, const WSCommandContext& request, ProxyUse use,
                             CallProgress& progress);

// The commands the client sends.
enum class Command { Login, Select, Get, ChangePassword, VersionCheck, Upload, Count };
struct CommandInfo {
  Command command;
  const char* name;         // commandName of the envelope
  const char* purpose;      // what the operator is told while it is under way
  const char* cancelled;    // what the operator is told when he cancelled it
  bool usertrans;           // the envelope's usertrans
  bool updateServer;        // sent to the update server rather than the command server
  bool directFirst;         // tried directly, and through the proxy only when that cannot connect
};
const CommandInfo& commandInfo(Command command);

// The one way a command goes to the server: the envelope around its form, the
// address and route it takes, the operator watching while it is under way,
// and the reply's form. Throws quill::Error on a transport or SOAP failure,
// CallCancelled (with the command's own text) when the operator cancelled.
ActionForm callCommand(Exchange& ex, const CommandSender& send, Command command, ActionForm form);
// The same, unwrapping the reply's form as the type sent; a reply without one
// is refused with an error.
template <class Form>
Form callServer(Exchange& ex, const CommandSender& send, Command command, Form form) {
  ActionForm reply = callCommand(ex, send, command, std::move(form));
  if (auto* answer = std::get_if<Form>(&reply)) return std::move(*answer);
  throw Error("服务器的应答无法识别");
}

// The communication password: prompts when it has not been accepted yet in
// this run, checks it with the server ("login"), and returns it whether or not
// it was accepted (callers look at ServerPasswordVerified).
std::string GetServerPassword(Exchange& ex, const CommandSender& send = sendCommand);

// The connection test's two questions, replaceable in tests.
struct Connectivity {
  std::function<bool()> networkAvailable;  // any non-loopback interface up
  std::function<bool(const std::string& host, const std::string& port)> canConnect;
};
Connectivity systemConnectivity();
// Tells the operator whether the command server can be reached; true when it can.
bool TestServerConnection(Operator& op, const Connectivity& net = systemConnectivity());

// Whether an upload may go ahead: asks the update server once per run.
bool CheckClientVersion(Exchange& ex, const CommandSender& send = sendCommand);

// A material file's text for the server: its XML, declared GB2312.
std::string ReadMaterialText(const std::string& path);

// The tax status an upload result stands for; "2" "已上传" for any other
// integer; nothing for a result that is no integer.
std::optional<TaxStatus> statusForResult(const std::string& result);

// An upload cancelled after its request had gone out whole.
inline constexpr const char* kUploadOutcomeUnknown =
    "上传已取消，但资料已全部发往服务器，上传结果未知：服务器可能已经受理。"
    "申报状态保持不变，请向主管税务机关核实后再决定是否重新上传。";

// Uploads a batch of materials of one data class and records the server's
// answer in the index. Every outcome is told to the operator.
void UploadMaterials(Exchange& ex, std::vector<RSimpleInfo>& entries, const std::string& transType,
                     const CommandSender& send = sendCommand);

// The local login password: 0 changed, 1 the current password did not match.
int ChangeLocalPassword(const std::string& userId, const std::string& current,
                        const std::string& newPassword);
// The communication password at the server; true when the server accepted it.
bool ChangeServerPassword(Exchange& ex, const std::string& current, const std::string& newPassword,
                          const CommandSender& send = sendCommand);

}  // namespace quill
