#include "server/transport.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "base/error.h"
#include "store/xml.h"

namespace quill {

namespace {

void ensureCurl() {
  static const bool done = [] { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }();
  if (!done) throw Error("网络组件初始化失败");
}

// A reply kept whole: in a buffer of the announced size, or else in pieces
// joined once at the end, so that it never sits in a buffer grown by doubling.
class Collector : public BodyReceiver {
 public:
  void begin(long, std::uint64_t announced) override {
    if (announced > 0) piece_.reserve(static_cast<size_t>(announced));
  }
  void piece(std::string_view bytes) override {
    if (piece_.capacity() - piece_.size() < bytes.size()) {
      constexpr size_t kPiece = size_t{1} << 20;
      if (!piece_.empty()) pieces_.push_back(std::move(piece_));
      piece_ = std::string();
      piece_.reserve(std::max(bytes.size(), kPiece));
    }
    piece_.append(bytes);
    size_ += bytes.size();
  }
  std::string take() {
    if (pieces_.empty()) return std::move(piece_);
    std::string body;
    body.reserve(size_);
    for (std::string& p : pieces_) {
      body += p;
      std::string().swap(p);
    }
    body += piece_;
    return body;
  }

 private:
  std::string piece_;                // the piece being filled
  std::vector<std::string> pieces_;  // the full ones before it
  size_t size_ = 0;
};

// Where a transfer's body goes, up to a limit; beyond it the transfer is
// aborted. A receiver's exception is kept and rethrown after the transfer.
struct Body {
  Body(CURL* h, const HttpOptions& o, BodyReceiver& r) : handle(h), options(o), receiver(r) {}
  CURL* handle;
  const HttpOptions& options;
  BodyReceiver& receiver;
  size_t size = 0;
  bool started = false;
  bool proxyRefusal = false;  // a proxy's own page, not the server's reply
  bool tooLarge = false;
  std::exception_ptr failure;
};

size_t collect(char* data, size_t size, size_t count, void* out) {
  auto* body = static_cast<Body*>(out);
  const size_t n = size * count;
  if (n > body->options.maxReplyBytes - body->size) {
    body->tooLarge = true;
    return 0;  // makes curl stop with a write error
  }
  try {
    if (!body->started) {
      body->started = true;
      long status = 0;
      curl_off_t announced = -1;
      curl_easy_getinfo(body->handle, CURLINFO_RESPONSE_CODE, &status);
      curl_easy_getinfo(body->handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
      const HttpOptions& o = body->options;
      body->proxyRefusal = !o.proxy.empty() && (status == 407 || (status == 401 && !o.proxyUser.empty()));
      if (!body->proxyRefusal)
        body->receiver.begin(status, announced > 0 && static_cast<size_t>(announced) <= o.maxReplyBytes
                                         ? static_cast<std::uint64_t>(announced)
                                         : 0);
    }
    if (!body->proxyRefusal) body->receiver.piece(std::string_view(data, n));
  } catch (...) {
    body->failure = std::current_exception();
    return 0;
  }
  body->size += n;
  return n;
}

// The proxy as the operator may see it: host and port, never credentials
// written into the address.
std::string shownProxy(const std::string& proxy) {
  const size_t at = proxy.rfind('@');
  return at == std::string::npos ? proxy : proxy.substr(at + 1);
}

// A detail from libcurl, with the proxy password blotted out wherever it
// might have been echoed.
std::string scrubbed(std::string detail, const std::string& secret) {
  if (secret.empty()) return detail;
  for (size_t at = detail.find(secret); at != std::string::npos; at = detail.find(secret, at + 3))
    detail.replace(at, secret.size(), "***");
  return detail;
}

// Why a transfer failed, in the operator's words.
[[noreturn]] void fail(CURLcode code, const std::string& url, const char* detail, const HttpOptions& o) {
  if (!o.proxy.empty()) {
    const std::string proxy = shownProxy(o.proxy);
    switch (code) {
      case CURLE_COULDNT_RESOLVE_PROXY:
        throw ProxyFailure("无法解析代理服务器地址（" + proxy + "），请检查代理设置");
      case CURLE_COULDNT_CONNECT:
        throw ProxyFailure("无法连接代理服务器（" + proxy + "），请检查代理设置");
      case CURLE_OPERATION_TIMEDOUT:
        throw ProxyFailure("连接代理服务器超时（" + proxy + "），请检查代理设置");
      default:
        break;
    }
  }
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
      throw ConnectFailure("无法解析服务器地址（" + url + "）");
    case CURLE_COULDNT_CONNECT:
      throw ConnectFailure("无法连接服务器（" + url + "），请检查网络和服务器地址");
    case CURLE_OPERATION_TIMEDOUT:  // only the connection has a time limit
      throw ConnectFailure("连接服务器超时（" + url + "），请稍后再试");
    default:
      throw Error("与服务器通讯失败（" + url + "）：" +
                  scrubbed(detail && *detail ? detail : curl_easy_strerror(code), o.proxyPassword));
  }
}

struct Easy {
  CURL* h;
  curl_slist* headers = nullptr;
  Easy() : h(curl_easy_init()) {
    if (!h) throw Error("网络组件初始化失败");
  }
  ~Easy() {
    curl_slist_free_all(headers);
    curl_easy_cleanup(h);
  }
};

// What the progress callback of one transfer keeps.
struct Watch {
  CallProgress* progress;
  long long baseSent, baseReceived;  // moved by earlier transfers of the same call
  long long requestSize;             // the body of a POST; 0 for a GET
  std::chrono::seconds stallLimit;
  std::chrono::steady_clock::time_point lastMove = std::chrono::steady_clock::now();
  long long moved = 0;
  bool cancelled = false, stalled = false;
};

// Called by libcurl often while bytes move and about once a second while none
// do: publishes the progress, stops on the operator's cancel, and stops a
// transfer in which nothing has moved for the stall limit.
int onProgress(void* data, curl_off_t, curl_off_t received, curl_off_t, curl_off_t sent) {
  Watch& w = *static_cast<Watch*>(data);
  if (w.progress) {
    w.progress->setBytes(w.baseSent + sent, w.baseReceived + received);
    if (w.requestSize > 0 && sent >= w.requestSize) w.progress->setRequestSent(true);
    if (w.progress->cancelRequested()) {
      w.cancelled = true;
      return 1;
    }
  }
  const auto now = std::chrono::steady_clock::now();
  if (sent + received != w.moved) {
    w.moved = sent + received;
    w.lastMove = now;
  } else if (now - w.lastMove >= w.stallLimit) {
    w.stalled = true;
    return 1;
  }
  return 0;
}

// Returns the HTTP status; the body has gone to the receiver.
long perform(Easy& e, const std::string& url, const HttpOptions& o, BodyReceiver& receiver,
             long long requestSize = 0) {
  Body reply(e.h, o, receiver);
  char error[CURL_ERROR_SIZE] = {0};
  Watch watch{o.progress, o.progress ? o.progress->sent() : 0, o.progress ? o.progress->received() : 0,
              requestSize, std::chrono::seconds(o.stallTimeoutSeconds)};
  if (o.progress && o.progress->cancelRequested()) throw CallCancelled("已取消", o.progress->requestSent());
  curl_easy_setopt(e.h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(e.h, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(e.h, CURLOPT_WRITEDATA, &reply);
  curl_easy_setopt(e.h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(o.maxReplyBytes));
  curl_easy_setopt(e.h, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(e.h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e.h, CURLOPT_CONNECTTIMEOUT, o.connectTimeoutSeconds);
  // No limit on the whole call: a long transfer that keeps moving goes on.
  curl_easy_setopt(e.h, CURLOPT_TIMEOUT, 0L);
  curl_easy_setopt(e.h, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(e.h, CURLOPT_XFERINFOFUNCTION, onProgress);
  curl_easy_setopt(e.h, CURLOPT_XFERINFODATA, &watch);
  curl_easy_setopt(e.h, CURLOPT_PROTOCOLS_STR, "http,https");
  // No proxy from the environment: only config.xml decides.
  curl_easy_setopt(e.h, CURLOPT_PROXY, o.proxy.c_str());
  if (!o.proxy.empty() && !o.proxyUser.empty()) {
    curl_easy_setopt(e.h, CURLOPT_PROXYUSERNAME, o.proxyUser.c_str());
    curl_easy_setopt(e.h, CURLOPT_PROXYPASSWORD, o.proxyPassword.c_str());
    curl_easy_setopt(e.h, CURLOPT_PROXYAUTH, CURLAUTH_ANY);
  }
  CURLcode rc = curl_easy_perform(e.h);
  if (reply.failure) std::rethrow_exception(reply.failure);
  if (reply.tooLarge || rc == CURLE_FILESIZE_EXCEEDED)
    throw Error("服务器的应答超过 " + std::to_string(o.maxReplyBytes / (1024 * 1024)) +
                " MB 的上限，已停止接收（" + url + "）");
  if (rc == CURLE_ABORTED_BY_CALLBACK && watch.cancelled)
    throw CallCancelled("已取消", o.progress->requestSent());
  if (rc == CURLE_ABORTED_BY_CALLBACK && watch.stalled)
    throw Error("连接服务器超时（" + url + "）：" + std::to_string(o.stallTimeoutSeconds) +
                "秒没有收到任何数据，请稍后再试");
  if (rc != CURLE_OK) fail(rc, url, error, o);
  if (o.progress) {
    curl_off_t up = 0, down = 0;
    curl_easy_getinfo(e.h, CURLINFO_SIZE_UPLOAD_T, &up);
    curl_easy_getinfo(e.h, CURLINFO_SIZE_DOWNLOAD_T, &down);
    o.progress->setBytes(watch.baseSent + up, watch.baseReceived + down);
  }
  long code = 0;
  curl_easy_getinfo(e.h, CURLINFO_RESPONSE_CODE, &code);
  // The proxy refuses: 407, or 401 from proxies that answer refused
  // credentials that way (the service itself never asks for HTTP
  // authentication).
  if (!o.proxy.empty() && (code == 407 || (code == 401 && !o.proxyUser.empty()))) {
    const std::string proxy = "代理服务器（" + shownProxy(o.proxy) + "）";
    const std::string http = "（HTTP " + std::to_string(code) + "）";
    throw ProxyFailure(o.proxyUser.empty() ? proxy + "要求用户名和密码" + http + "，请在代理设置中填写"
                                           : proxy + "不接受所设的用户名和密码" + http + "，请检查代理设置");
  }
  return code;
}

}  // namespace

std::string httpGet(const std::string& url, const HttpOptions& options) {
  ensureCurl();
  Easy e;
  Collector body;
  const long status = perform(e, url, options, body);
  if (status != 200)
    throw Error("服务器拒绝了请求（" + url + "，HTTP " + std::to_string(status) + "）");
  return body.take();
}

long httpPost(const std::string& url, const std::string& body, const HttpOptions& options,
              BodyReceiver& receiver) {
  ensureCurl();
  Easy e;
  e.headers = curl_slist_append(e.headers, "Content-Type: text/xml; charset=utf-8");
  e.headers = curl_slist_append(e.headers, "SOAPAction: \"\"");
  curl_easy_setopt(e.h, CURLOPT_HTTPHEADER, e.headers);
  curl_easy_setopt(e.h, CURLOPT_POST, 1L);
  curl_easy_setopt(e.h, CURLOPT_POSTFIELDS, body.data());
  curl_easy_setopt(e.h, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
  return perform(e, url, options, receiver, static_cast<long long>(body.size()));
}

namespace {
Error refusedRequest(const std::string& url, long status) {
  return Error("服务器拒绝了请求（" + url + "，HTTP " + std::to_string(status) + "）");
}
}  // namespace

std::string httpPost(const std::string& url, const std::string& body, const HttpOptions& options,
                     long* status) {
  Collector reply;
  const long code = httpPost(url, body, options, reply);
  if (status) *status = code;
  std::string text = reply.take();
  // A fault comes with status 500 and a SOAP body; anything else is an HTTP failure.
  if (code != 200 && text.find("Envelope") == std::string::npos) throw refusedRequest(url, code);
  return text;
}

std::string endpointFromDescription(const std::string& wsdl, const std::string& service,
                                    const std::string& port) {
  static const char* kWsdlNs = "http://schemas.xmlsoap.org/wsdl/";
  static const char* kSoapNs = "http://schemas.xmlsoap.org/wsdl/soap/";
  xml::Document doc = xml::Document::parse(wsdl, "服务描述");
  if (doc.root().localName() != "definitions" || doc.root().namespaceUri() != kWsdlNs)
    throw Error("服务器返回的不是服务描述（WSDL）");
  for (xml::Node s = doc.root().firstChild(); s; s = s.nextSibling()) {
    if (s.localName() != "service" || s.namespaceUri() != kWsdlNs || s.attribute("name") != service)
      continue;
    for (xml::Node p = s.firstChild(); p; p = p.nextSibling()) {
      if (p.localName() != "port" || p.attribute("name") != port) continue;
      for (xml::Node a = p.firstChild(); a; a = a.nextSibling())
        if (a.localName() == "address" && a.namespaceUri() == kSoapNs && !a.attribute("location").empty())
          return a.attribute("location");
    }
  }
  throw Error("服务描述中没有服务 " + service + " 的端口 " + port);
}

WSCommandContext executeCommand(const std::string& address, const WSCommandContext& request,
                                const HttpOptions& options) {
  const std::string base = "http://" + address + "/vorn/services/WSAgent";
  const std::string endpoint =
      endpointFromDescription(httpGet(base + "?wsdl", options), "WSAgentService", "WSAgent");
  const std::string envelope = soap::encodeCall(kServiceNs, "execute", "wscc", toValue(request));
  // The reply is decoded as it arrives: it is never held whole as text.
  struct Decoding : BodyReceiver {
    ContextReader reader;
    long status = 0;
    void begin(long s, std::uint64_t announced) override {
      status = s;
      reader.expect(announced);
    }
    void piece(std::string_view bytes) override { reader.feed(bytes); }
  } reply;
  long status = 0;
  try {
    status = httpPost(endpoint, envelope, options, reply);
    return reply.reader.finish();
  } catch (const CallCancelled&) {
    throw;
  } catch (const Error&) {
    // A fault comes with status 500 and a SOAP body; anything else is an HTTP failure.
    const long code = status ? status : reply.status;
    if (code != 0 && code != 200 && !reply.reader.sawEnvelope()) throw refusedRequest(endpoint, code);
    throw;
  }
}

}  // namespace quill
