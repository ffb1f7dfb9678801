#pragma once
// The server's receipts of successful uploads, kept in one file of the user
// folder beside the document index (which stays as it is): the batch's result,
// the server's message, the time, the transfer type and the materials of the
// batch with the versions that were sent. The newest receipt of a material
// answers "when was this accepted, and what did the server say".
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "store/doc_index.h"

namespace quill {

// The receipts file of a user folder. Its extension is not ".xml", so the
// folder scans that look for materials and dictionaries pass it by.
inline constexpr const char* kReceiptsFile = "RECEIPTS.rcp";
// Bounds: the file read back, the receipts kept (the oldest go first), the
// server's message kept per receipt (in characters).
inline constexpr std::size_t kReceiptsMaxBytes = 8u * 1024 * 1024;
inline constexpr std::size_t kReceiptsKept = 2000;
inline constexpr std::size_t kReceiptMessageMaxChars = 2000;

struct ReceiptMaterial {
  std::string MaterialId;
  std::string MaterialTypeCode;
  std::string MaterialTypeName;
  std::string FileName;
  std::string Version;
  friend bool operator==(const ReceiptMaterial&, const ReceiptMaterial&) = default;
};

struct Receipt {
  std::string result;     // the server's integer state of the batch
  std::string dealMsg;    // the server's message
  std::string time;       // "yyyy-mm-dd hh:mm:ss" when the answer arrived
  std::string transType;  // "declare", "finace", "individual"
  std::string userId;
  std::vector<ReceiptMaterial> materials;
  friend bool operator==(const Receipt&, const Receipt&) = default;
};

// The receipt of an upload answer for the batch `entries`.
Receipt makeReceipt(const std::string& result, const std::string& dealMsg, const std::string& time,
                    const std::string& transType, const std::string& userId, const InfoList& entries);

// Adds a receipt to the folder's receipts file, atomically. The file is kept
// within kReceiptsMaxBytes and kReceiptsKept by dropping the oldest receipts.
// A receipts file that cannot be read is kept aside (renamed, never removed)
// and a new one is begun. Throws quill::Error when the file cannot be written.
void addReceipt(const std::string& userFolder, const Receipt& receipt);

// Every receipt of the folder, oldest first; none when there is no file. A
// file over the size bound or malformed is refused with quill::Error.
std::vector<Receipt> readReceipts(const std::string& userFolder);

// The newest receipt that names the material; nothing when there is none or
// the receipts cannot be read.
std::optional<Receipt> receiptFor(const std::string& userFolder, const std::string& materialId);

// The newest receipt of every material named in any receipt, by material id,
// for a list that shows many; empty when the receipts cannot be read.
std::map<std::string, Receipt> latestReceipts(const std::string& userFolder);

// One line for the operator and the printed copy.
std::string receiptText(const Receipt& receipt);

}  // namespace quill
