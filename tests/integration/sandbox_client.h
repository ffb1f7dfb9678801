#pragma once
// What the tests against the running stand-in service share: a program folder
// whose config.xml points at the service, the client's session for the sample
// taxpayer, materials written as the client writes them, and the service's
// state folder (its answers, its request log, the materials it received).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "base/dates.h"
#include "base/session.h"
#include "server/commands.h"
#include "store/doc_index.h"
#include "store/guid.h"
#include "store/xml.h"
#include "support/program_folder.h"
#include "support/recording_operator.h"
#include "service_config.h"

namespace quill::integration {

inline constexpr const char* kSampleUser = "310104000000001";
inline constexpr const char* kSamplePassword = "123456";

inline std::string serviceAddress() { return std::string("127.0.0.1:") + kPort; }

// The service's state folder. The service reads its answer files anew on every
// request, so a test changes an answer by writing the file.
class ServiceState {
 public:
  static std::filesystem::path root() { return QUILL_SANDBOX_STATE; }

  static void writeProperties(const std::string& file, const std::map<std::string, std::string>& values) {
    std::ostringstream out;
    for (const auto& [k, v] : values) out << k << '=' << v << '\n';
    testing::ProgramFolder::write((root() / file).string(), out.str());
  }
  // The upload answer: success true with this result, or success false with dealMsg.
  static void answerUploads(const std::string& result) {
    writeProperties("upload.properties", {{"success", "true"}, {"result", result}});
  }
  static void refuseUploads(const std::string& dealMsg) {
    writeProperties("upload.properties", {{"success", "false"}, {"dealMsg", dealMsg}});
  }
  static void answerVersionCheck(bool needUpdate, const std::string& currentVersion) {
    writeProperties("version.properties", {{"needUpdate", needUpdate ? "true" : "false"},
                                           {"currentVersion", currentVersion}});
  }
  // An account of its own for a test that changes a password.
  static void addAccount(const std::string& userId, const std::string& password) {
    std::ofstream((root() / "accounts.properties").string(), std::ios::app)
        << '\n' << userId << '=' << password << '\n';
  }

  static std::string requestLog() {
    return testing::ProgramFolder::read((root() / "requests.log").string());
  }
  // The material texts the service stored for a user, by material id.
  static std::filesystem::path receivedMaterial(const std::string& userId, const std::string& id) {
    return root() / "materials" / userId / (id + ".xml");
  }
};

// Counts the occurrences of a text in the part of the request log written
// since the mark was taken.
class LogMark {
 public:
  LogMark() : offset_(ServiceState::requestLog().size()) {}
  std::string since() const { return ServiceState::requestLog().substr(offset_); }
  int count(const std::string& text) const {
    const std::string log = since();
    int n = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + text.size())) ++n;
    return n;
  }

 private:
  size_t offset_;
};

// One run of the client for the sample taxpayer in a fresh program folder.
struct Client {
  testing::ProgramFolder folder;
  Session session;
  testing::RecordingOperator op;
  FixedClock clock{{2026, 12, 11}};
  Exchange ex{session, op, clock};

  explicit Client(const std::string& userId = kSampleUser, const ProxySetting& proxy = {}) {
    writeConfig(proxy);
    session.UserID = session.TaxRegCode = userId;
    session.Version = "1.0";
    std::filesystem::create_directories("xml/" + userId);
    createUserIndex(userId);
  }

  // Saves a business tax return as the client does: GB2312 file plus index
  // entry. Given the id of a saved one, saves it again as its next version.
  RSimpleInfo saveReturn(const std::string& taxFinal = "6400.00", const std::string& materialId = "") {
    RSimpleInfo i;
    i.MaterialId = materialId.empty() ? newMaterialId() : materialId;
    i.DataClassCode = "01";
    i.MaterialTypeCode = "SB001";
    i.TaxTermBegin = "2026-11-01";
    i.TaxTermEnd = "2026-11-30";
    i.TaxFinal = taxFinal;
    i.TaxStutasCode = kStatusEntered.code;
    i.TaxStutasName = kStatusEntered.name;
    i.UserId = session.UserID;
    i.DeclareDate = "2026-12-05";
    auto text = [&](const std::string& version) {
      return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><SB001><version><self>" + version + "</self></version>"
        "<Abstract><MainTable><DataClassCode>01</DataClassCode><MaterialTypeCode>SB001</MaterialTypeCode>"
        "<MaterialId>" + i.MaterialId + "</MaterialId><UserId>" + i.UserId + "</UserId>"
        "<TaxRegCode>" + i.UserId + "</TaxRegCode><BankCode/><BankAccount/></MainTable>"
        "<DetailTable><Detail><TaxTermBegin>2026-11-01</TaxTermBegin><TaxTermEnd>2026-11-30</TaxTermEnd>"
        "<TaxFinal>" + taxFinal + "</TaxFinal></Detail></DetailTable></Abstract>"
        "<UploadDataContent><MainTable><TaxTermBegin>2026-11-01</TaxTermBegin><TaxTermEnd>2026-11-30</TaxTermEnd>"
        "<DeclareDate>2026-12-05</DeclareDate><TaxpayerName>上海汇通信息技术有限公司</TaxpayerName></MainTable>"
        "<DetailTable_1><Detail><Item_0>0307</Item_0><Item_2>服务业</Item_2></Detail></DetailTable_1>"
        "<DetailTable_2/></UploadDataContent></SB001>";
    };
    i.FileName = addOrReplaceIndexEntry(i, [&](const std::string& path, const std::string& version) {
                   xml::Document doc = xml::Document::parse(text(version), "test material");
                   doc.setEncoding(xml::kStoreEncoding);
                   doc.save(path);
                 }).fileName;
    return i;
  }

  // The index entry of a material as the index holds it now.
  RSimpleInfo entry(const std::string& materialId) const {
    for (const char* dataClass : {"01", "02", "03", "04"})
      for (const RSimpleInfo& i : searchIndex(session.UserID, dataClass, "", "", "", ""))
        if (i.MaterialId == materialId) return i;
    ADD_FAILURE() << "no index entry " << materialId;
    return {};
  }
};

}  // namespace quill::integration
