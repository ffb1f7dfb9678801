/*
 * Binds the generic monthly return form to the business tax definition and names the window.
 */
#include "returns/business_tax_form.h"

#include "returns/business_tax.h"

namespace quill {

TBusinessTaxForm::TBusinessTaxForm(const FormContext& context, QWidget* parent)
    : ReturnForm(context, businessTaxDefinition(), parent) {
  setObjectName("BusinessTaxForm");
}

}  // namespace quill
