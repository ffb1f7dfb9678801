#pragma once
// The detail list: the withholding detail return declared this month (a link
// that opens it for editing or, once uploaded, in the update form) and "新建"
// for the month's new return, carried over from last month's.
#include <optional>

#include "persontax/detail_forms.h"
#include "ui/month_pickers.h"
#include "store/doc_index.h"
#include "ui/working_form.h"

namespace quill {

class Grid;

class TPersonalTaxDetailInputForm : public WorkingForm {
  Q_OBJECT
 public:
  TPersonalTaxDetailInputForm(const FormContext& context, Session& session,
                              QWidget* parent = nullptr, CommandSender send = sendCommand,
                              Connectivity net = systemConnectivity());
  void setModalRunner(ModalRunner runner) { runner_ = std::move(runner); }

  Grid* listGrid() const { return grid_; }
  // Rebuilds the list; a failure is reported and the list stays empty.
  void rebuild();
  // "新建".
  void newDetail();
  // The link of the month's return.
  void open();

 private:
  void run(TPersonalTaxDetailGeneralForm* form);

  MonthPickers month_;
  Grid* grid_;
  std::optional<RSimpleInfo> current_;
  ModalRunner runner_ = runModal;
  UploadLink upload_;
};

}  // namespace quill
