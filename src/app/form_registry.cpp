// The one registry of the forms that save a material, keyed by material type
// code. A new form is one line here.
#include <string_view>

#include "insurance/insurance_forms.h"
#include "persontax/detail_forms.h"
#include "returns/annual_form.h"
#include "returns/land_appreciation_form.h"
#include "returns/return_forms.h"
#include "statements/statement_form.h"
#include "ui/stored_form.h"

namespace quill {

namespace {

// There is one instantiation per form class, so each table entry can hold a plain function pointer
// with the same signature. The new form is built from the context and parent, and the caller
// receives the raw pointer.
template <class Form>
StoredForm* make(const FormContext& context, QWidget* parent) {
  return new Form(context, parent);
}

// Pairs a material type code with the function that builds its form.
struct Registration {
  std::string_view typeCode;
  StoredForm* (*create)(const FormContext&, QWidget*);
};

// The table is searched from the top and the first matching code wins, so each code must appear
// only once. A code not listed, such as "SB012", matches nothing.
constexpr Registration kForms[] = {
    {"SB001", make<TBusinessTaxForm>},
    {"SB002", make<TResourceTaxForm>},
    {"SB003", make<TCityAndEducationForm>},
    {"SB004", make<Tyinhuatax>},
    {"SB005", make<TEnIncomeTaxForm>},
    {"SB006", make<TDifEnterpriseTaxForm>},
    {"CW001", make<TCW001Form>},
    {"CW002", make<TCW002Form>},
    {"CW003", make<TCW003Form>},
    {"GS001", make<TAgentOfPersonalTaxForm>},
    {"SB007", make<TPersonal>},
    {"SB008", make<TFundOfOthers>},
    {"SB009", make<THouseTaxForm>},
    {"SB010", make<TVihicleUseTaxForm>},
    {"SB011", make<TTownHouseUseForm>},
    {"SB013", make<TCityHouseTaxForm>},
    {"SB014", make<TSoilAdditionValueMainForm>},
    {"SB016", make<TEnIncomeperYearForm>},
    {"SB027", make<TVerhicleLicenseForm>},
    {"SHB01", make<TSocialInsuranceForm>},
};

}  // namespace

// This is a linear scan comparing each string_view against typeCode. An unknown or empty code
// returns nullptr and builds nothing.
StoredForm* createStoredForm(const std::string& typeCode, const FormContext& context,
                             QWidget* parent) {
  for (const Registration& r : kForms)
    if (r.typeCode == typeCode) return r.create(context, parent);
  return nullptr;
}

// This does the same lookup, but for an unknown code it also shows an information box to the
// operator. It still returns nullptr, so callers must check the result before using the form.
StoredForm* createStoredFormOrSay(const std::string& typeCode, const FormContext& context,
                                  QWidget* parent) {
  StoredForm* form = createStoredForm(typeCode, context, parent);
  if (!form)
    context.op.messageBox("该申报表暂未开放录入，请选择其他申报表！", kCaptionSystem,
                          kIconInformation);
  return form;
}

}  // namespace quill
