#pragma once
// The server's receipt of an uploaded material shown in the lists: the tip of
// the material's row says when and how the server accepted it.
#include <functional>
#include <string>

namespace quill {

class GridModel;

// Gives every body row of a list whose material has a receipt that receipt
// as its tip. `materialIdOf` names the material of a model row (empty: none).
// Call after each setRows.
void showReceipts(GridModel& model, const std::string& userId,
                  const std::function<std::string(int row)>& materialIdOf);

}  // namespace quill
