#pragma once
// The business tax return: the monthly header base around its tax grid and
// its withholding grid; the period is chosen by the operator.
#include "returns/return_form.h"

namespace quill {

class TBusinessTaxForm : public ReturnForm {
  Q_OBJECT
 public:
  explicit TBusinessTaxForm(const FormContext& context, QWidget* parent = nullptr);
};

}  // namespace quill
