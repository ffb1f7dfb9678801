#pragma once
// The registration queries of the main window's query section: taxpayer
// registration, levy authorisations and bank account. Read-only; each is
// filled once from the session's dictionaries when it is created and closes
// with its "返回" button.
#include "ui/working_form.h"

class QLabel;

namespace quill {

class Grid;

// 纳税人登记信息查询: identity grid ("identityGrid") and registration grid
// ("registrationGrid").
class TTaxpayerInfoForm : public WorkingForm {
  Q_OBJECT
 public:
  explicit TTaxpayerInfoForm(const FormContext& context, QWidget* parent = nullptr);
};

// 纳税人税种鉴定信息查询: identity grid, levy authorisation grid ("authGrid")
// and a status bar ("statusBar") whose panel ("statusPanel") names the code
// of a clicked cell.
class TSearchAuthInfoForm : public WorkingForm {
  Q_OBJECT
 public:
  explicit TSearchAuthInfoForm(const FormContext& context, QWidget* parent = nullptr);

 private:
  void showCodeName(int row, int column);

  Grid* authGrid_;
  QLabel* statusPanel_;
};

// 银行登记信息查询: identity grid and bank grid ("bankGrid").
class TBankInfoForm : public WorkingForm {
  Q_OBJECT
 public:
  explicit TBankInfoForm(const FormContext& context, QWidget* parent = nullptr);
};

}  // namespace quill
