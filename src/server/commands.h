#pragma once
// The server commands as the client issues them: addressing and the proxy
// rule, the communication password, the connection test, the version check,
// uploads with their status, and the password changes.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/session.h"
#include "base/dates.h"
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

// How a command uses the proxy of config.xml.
enum class ProxyUse {
  Never,            // the password check of the prompt
  WithoutCredentials,  // every other command
  WithCredentials,  // the communication password change
};
HttpOptions httpOptionsFor(ProxyUse use);

// Sends one command to an address ("host:port"), read anew from config.xml by the callers.
using CommandSender =
    std::function<WSCommandContext(const std::string& address, const WSCommandContext&, ProxyUse)>;
// The real sender: through the service description, over HTTP.
WSCommandContext sendCommand(const std::string& address, const WSCommandContext& request, ProxyUse use);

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
