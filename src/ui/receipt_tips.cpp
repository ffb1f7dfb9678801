/*
 * Sets row tool tips from the newest stored receipts of a user's uploaded materials.
 */
#include "ui/receipt_tips.h"

#include <utility>
#include <vector>

#include "base/names.h"
#include "store/receipts.h"
#include "ui/grid.h"

namespace quill {

void showReceipts(GridModel& model, const std::string& userId,
                  const std::function<std::string(int row)>& materialIdOf) {
  // A user id rejected by isSafePathComponent adds no tips and reads no folder.
  if (!isSafePathComponent(userId)) return;
  std::vector<std::pair<int, std::string>> listed;
  // Ids are collected first so the receipts are read once, and only when some row has a material.
  for (int row = model.firstBodyRow(); row <= model.lastBodyRow(); ++row)
    if (std::string id = materialIdOf(row); !id.empty()) listed.emplace_back(row, std::move(id));
  if (listed.empty()) return;  // an empty list never reads the receipts file
  const auto receipts = latestReceipts(userFolder(userId));
  // Rows whose material has no receipt keep whatever tip they had.
  for (const auto& [row, id] : listed) {
    const auto found = receipts.find(id);
    if (found != receipts.end())
      model.setRowToolTip(row, QString::fromStdString(receiptText(found->second)));
  }
}

}  // namespace quill
