#include "returns/return_forms.h"

#include <QPushButton>

#include "returns/business_tax.h"
#include "returns/prepayment.h"
#include "returns/stamp_tax.h"
#include "returns/surcharge.h"

namespace quill {

TBusinessTaxForm::TBusinessTaxForm(const FormContext& context, QWidget* parent)
    : ReturnForm(context, businessTaxDefinition(), parent) {
  setObjectName("BusinessTaxForm");
  build();
}

Tyinhuatax::Tyinhuatax(const FormContext& context, QWidget* parent)
    : ReturnForm(context, stampTaxDefinition(), parent) {
  setObjectName("yinhuatax");
  build();
  saveButton()->setObjectName("Button2");
  cancelButton()->setObjectName("Button3");
}

TCityAndEducationForm::TCityAndEducationForm(const FormContext& context, QWidget* parent)
    : ReturnForm(context, surchargeDefinition(), parent) {
  setObjectName("CityAndEducationForm");
  build();
  cancelButton()->setObjectName("Button2");
}

TEnIncomeTaxForm::TEnIncomeTaxForm(const FormContext& context, QWidget* parent)
    : ReturnForm(context, prepaymentDefinition(), parent) {
  setObjectName("EnIncomeTaxForm");
  build();
}

}  // namespace quill
