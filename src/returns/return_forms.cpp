/*
 * Each constructor hands its context and the definition from one return's definition function to
 * ReturnForm, sets the window's object name, then calls build(). Most constructors then rename the
 * cancel button, and one also renames the save button. In every constructor that renames a button,
 * the rename comes after build(). The form classes add no fields or methods of their own, so
 * everything a form does comes from ReturnForm and the definition it was given.
 */
#include "returns/return_forms.h"

#include <QPushButton>

#include "returns/business_tax.h"
#include "returns/funds.h"
#include "returns/house_tax.h"
#include "returns/institutions_tax.h"
#include "returns/prepayment.h"
#include "returns/resource_tax.h"
#include "returns/stamp_tax.h"
#include "returns/surcharge.h"
#include "returns/town_land.h"
#include "returns/vehicle_tax.h"
#include "returns/withholding_summary.h"

namespace quill {

// Keeps the default button names, as do TEnIncomeTaxForm and TDifEnterpriseTaxForm.
TBusinessTaxForm::TBusinessTaxForm(const FormContext& context, QWidget* parent)
    : ReturnForm(context, businessTaxDefinition(), parent) {
  setObjectName("BusinessTaxForm");
  build();
}

// The only form that renames its save button. It sets Button2 on save and Button3 on cancel, and
// both renames need the buttons that build() has already set up.
Tyinhuatax::Tyinhuatax(const FormContext& context, QWidget* parent)
    : ReturnForm(context, stampTaxDefinition(), parent) {
  setObjectName("yinhuatax");
  build();
  saveButton()->setObjectName("Button2");
  cancelButton()->setObjectName("Button3");
}

// The cancel button becomes Button2, as in most forms that rename only their cancel button.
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

TResourceTaxForm::TResourceTaxForm(const FormContext& context, QWidget* parent)
    : ReturnForm(context, resourceTaxDefinition(), parent) {
  setObjectName("ResourceTaxForm");
  build();
  cancelButton()->setObjectName("Button2");
}

THouseTaxForm::THouseTaxForm(const FormContext& context, QWidget* parent)
    : ReturnForm(context, houseTaxDefinition(), parent) {
  setObjectName("HouseTaxForm");
  build();
  cancelButton()->setObjectName("Button2");
}

TCityHouseTaxForm::TCityHouseTaxForm(const FormContext& context, QWidget* parent)
    : ReturnForm(context, cityHouseTaxDefinition(), parent) {
  setObjectName("CityHouseTaxForm");
  build();
  cancelButton()->setObjectName("Button2");
}

TTownHouseUseForm::TTownHouseUseForm(const FormContext& context, QWidget* parent)
    : ReturnForm(context, townLandDefinition(), parent) {
  setObjectName("TownHouseUseForm");
  build();
  cancelButton()->setObjectName("Button2");
}

// The cancel button becomes Button3 here, while the other cancel-only renames use Button2.
TVerhicleLicenseForm::TVerhicleLicenseForm(const FormContext& context, QWidget* parent)
    : ReturnForm(context, vehicleLicenceDefinition(), parent) {
  setObjectName("VerhicleLicenseForm");
  build();
  cancelButton()->setObjectName("Button3");
}

TVihicleUseTaxForm::TVihicleUseTaxForm(const FormContext& context, QWidget* parent)
    : ReturnForm(context, vehicleUseDefinition(), parent) {
  setObjectName("VihicleUseTaxForm");
  build();
  cancelButton()->setObjectName("Button2");
}

TFundOfOthers::TFundOfOthers(const FormContext& context, QWidget* parent)
    : ReturnForm(context, fundsDefinition(), parent) {
  setObjectName("FundOfOthers");
  build();
  cancelButton()->setObjectName("Button2");
}

TPersonal::TPersonal(const FormContext& context, QWidget* parent)
    : ReturnForm(context, withholdingSummaryDefinition(), parent) {
  setObjectName("Personal");
  build();
  cancelButton()->setObjectName("Button2");
}

TDifEnterpriseTaxForm::TDifEnterpriseTaxForm(const FormContext& context, QWidget* parent)
    : ReturnForm(context, institutionsTaxDefinition(), parent) {
  setObjectName("DifEnterpriseTaxForm");
  build();
}

}  // namespace quill
