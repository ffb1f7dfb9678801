#pragma once
// The remotable types of the WSAgent service, in namespace "urn:WSAgent",
// with their fields in wire order, and their SOAP-encoded form.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "server/soap.h"
#include "store/received.h"

namespace quill {

inline constexpr const char* kServiceNs = "urn:WSAgent";

struct MaterialForm {
  std::vector<MaterialVO> materialVOArray;
  std::string methodName, uploadTimeBegin, uploadTimeEnd, userId, dataClassCode;
  bool success = false;
  std::string password;
  friend bool operator==(const MaterialForm&, const MaterialForm&) = default;
};

struct InfomationVO {
  std::vector<std::string> dataArray;
  std::string dealMsg, result;
  bool success = false;
  std::string transType, password, userId;
  friend bool operator==(const InfomationVO&, const InfomationVO&) = default;
};

struct UserVO {
  std::string userId, password, newPwd;
  bool success = false;
  std::string returnMsg, action;
  friend bool operator==(const UserVO&, const UserVO&) = default;
};

struct ServerVO {
  std::string serverAddress, serverPort, serverStatus;
  friend bool operator==(const ServerVO&, const ServerVO&) = default;
};

struct PVSVO {
  std::string currentVersion;
  int fileSize = 0;
  bool needUpdate = false;
  std::string objectStatus, path, productDesc, productId, productName, productStatus, releaseDate;
  std::vector<ServerVO> serverList;
  friend bool operator==(const PVSVO&, const PVSVO&) = default;
};

struct UpSeForm {
  std::string action, errorCode, errorDesc, productId;
  std::optional<PVSVO> pvsVo;
  std::string versionInfo;
  friend bool operator==(const UpSeForm&, const UpSeForm&) = default;
};

struct WebMaterialVO {
  std::string data, errorMessage;
  bool result = false;
  friend bool operator==(const WebMaterialVO&, const WebMaterialVO&) = default;
};

using ActionForm =
    std::variant<std::monostate, MaterialForm, InfomationVO, UserVO, UpSeForm, WebMaterialVO>;

struct WSCommandContext {
  ActionForm actionForm;
  std::string commandName, event;
  long long executeTime = 0;
  int target = 0;
  std::string txDsName;
  bool usertrans = false;
  friend bool operator==(const WSCommandContext&, const WSCommandContext&) = default;
};

soap::Value toValue(const WSCommandContext& context);

// Reads a reply envelope as it arrives: the items of its arrays become
// objects as soon as each is read, so that a large reply is never held as
// text, tree and objects at once. An action form of an unknown type reads as
// empty. feed and finish throw quill::Error as soap::ReplyReader does.
class ContextReader {
 public:
  ContextReader();
  ~ContextReader();
  // The reply's size when it is announced before it arrives.
  void expect(std::uint64_t bytes);
  void feed(std::string_view piece);
  WSCommandContext finish();
  // Whether the reply's root element is a SOAP envelope (an error page is not).
  bool sawEnvelope() const;

  class Objects;  // the items' objects while the reply is read

 private:
  std::unique_ptr<Objects> objects_;
  std::unique_ptr<soap::ReplyReader> reader_;
};

// A whole reply text through a ContextReader.
WSCommandContext contextFromReply(std::string replyXml);

}  // namespace quill
