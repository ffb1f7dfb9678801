#include "server/transport.h"

#include <curl/curl.h>

#include "base/error.h"
#include "store/xml.h"

namespace quill {

namespace {

void ensureCurl() {
  static const bool done = [] { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }();
  if (!done) throw Error("网络组件初始化失败");
}

// The reply as it arrives, up to a limit; beyond it the transfer is aborted.
struct Reply {
  std::string body;
  size_t limit;
  bool tooLarge = false;
};

size_t collect(char* data, size_t size, size_t count, void* out) {
  auto* reply = static_cast<Reply*>(out);
  const size_t n = size * count;
  if (n > reply->limit - reply->body.size()) {
    reply->tooLarge = true;
    return 0;  // makes curl stop with a write error
  }
  reply->body.append(data, n);
  return n;
}

// Why a transfer failed, in the operator's words.
std::string describe(CURLcode code, const std::string& url, const char* detail) {
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
      return "无法解析服务器地址（" + url + "）";
    case CURLE_COULDNT_RESOLVE_PROXY:
      return "无法解析代理服务器地址";
    case CURLE_COULDNT_CONNECT:
      return "无法连接服务器（" + url + "），请检查网络和服务器地址";
    case CURLE_OPERATION_TIMEDOUT:
      return "连接服务器超时（" + url + "），请稍后再试";
    default:
      return "与服务器通讯失败（" + url + "）：" + (detail && *detail ? detail : curl_easy_strerror(code));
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

std::string perform(Easy& e, const std::string& url, const HttpOptions& o, long* status) {
  Reply reply{{}, o.maxReplyBytes};
  char error[CURL_ERROR_SIZE] = {0};
  curl_easy_setopt(e.h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(e.h, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(e.h, CURLOPT_WRITEDATA, &reply);
  curl_easy_setopt(e.h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(o.maxReplyBytes));
  curl_easy_setopt(e.h, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(e.h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e.h, CURLOPT_CONNECTTIMEOUT, o.connectTimeoutSeconds);
  curl_easy_setopt(e.h, CURLOPT_TIMEOUT, o.totalTimeoutSeconds);
  curl_easy_setopt(e.h, CURLOPT_PROTOCOLS_STR, "http,https");
  // No proxy from the environment: only config.xml decides.
  curl_easy_setopt(e.h, CURLOPT_PROXY, o.proxy.c_str());
  if (!o.proxy.empty() && !o.proxyUser.empty()) {
    curl_easy_setopt(e.h, CURLOPT_PROXYUSERNAME, o.proxyUser.c_str());
    curl_easy_setopt(e.h, CURLOPT_PROXYPASSWORD, o.proxyPassword.c_str());
    curl_easy_setopt(e.h, CURLOPT_PROXYAUTH, CURLAUTH_ANY);
  }
  CURLcode rc = curl_easy_perform(e.h);
  if (reply.tooLarge || rc == CURLE_FILESIZE_EXCEEDED)
    throw Error("服务器的应答超过 " + std::to_string(o.maxReplyBytes / (1024 * 1024)) +
                " MB 的上限，已停止接收（" + url + "）");
  if (rc != CURLE_OK) throw Error(describe(rc, url, error));
  long code = 0;
  curl_easy_getinfo(e.h, CURLINFO_RESPONSE_CODE, &code);
  if (status) *status = code;
  return std::move(reply.body);
}

}  // namespace

std::string httpGet(const std::string& url, const HttpOptions& options) {
  ensureCurl();
  Easy e;
  long status = 0;
  std::string body = perform(e, url, options, &status);
  if (status != 200)
    throw Error("服务器拒绝了请求（" + url + "，HTTP " + std::to_string(status) + "）");
  return body;
}

std::string httpPost(const std::string& url, const std::string& body, const HttpOptions& options,
                     long* status) {
  ensureCurl();
  Easy e;
  e.headers = curl_slist_append(e.headers, "Content-Type: text/xml; charset=utf-8");
  e.headers = curl_slist_append(e.headers, "SOAPAction: \"\"");
  curl_easy_setopt(e.h, CURLOPT_HTTPHEADER, e.headers);
  curl_easy_setopt(e.h, CURLOPT_POST, 1L);
  curl_easy_setopt(e.h, CURLOPT_POSTFIELDS, body.data());
  curl_easy_setopt(e.h, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
  long code = 0;
  std::string reply = perform(e, url, options, &code);
  if (status) *status = code;
  // A fault comes with status 500 and a SOAP body; anything else is an HTTP failure.
  if (code != 200 && reply.find("Envelope") == std::string::npos)
    throw Error("服务器拒绝了请求（" + url + "，HTTP " + std::to_string(code) + "）");
  return reply;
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
  return contextFromValue(soap::decodeReturn(httpPost(endpoint, envelope, options)));
}

}  // namespace quill
