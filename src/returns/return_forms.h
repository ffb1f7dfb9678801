#pragma once
// The return forms on the engine. Each is its definition in a window; a
// class exists for its documented name and for the oddities it has.
#include "returns/return_form.h"

namespace quill {

// The business tax return: tax and withholding grids; the operator chooses the period.
class TBusinessTaxForm : public ReturnForm {
  Q_OBJECT
 public:
  explicit TBusinessTaxForm(const FormContext& context, QWidget* parent = nullptr);
};

// The stamp tax return; its save and cancel buttons are Button2 and Button3.
class Tyinhuatax : public ReturnForm {
  Q_OBJECT
 public:
  explicit Tyinhuatax(const FormContext& context, QWidget* parent = nullptr);
};

// The city maintenance tax and education surcharge return.
class TCityAndEducationForm : public ReturnForm {
  Q_OBJECT
 public:
  explicit TCityAndEducationForm(const FormContext& context, QWidget* parent = nullptr);
};

// The enterprise income tax prepayment return: one sheet; the operator chooses the period.
class TEnIncomeTaxForm : public ReturnForm {
  Q_OBJECT
 public:
  explicit TEnIncomeTaxForm(const FormContext& context, QWidget* parent = nullptr);
};

// The resource tax return: taxation objects and the tax withheld on others' behalf.
class TResourceTaxForm : public ReturnForm {
  Q_OBJECT
 public:
  explicit TResourceTaxForm(const FormContext& context, QWidget* parent = nullptr);
};

// The house tax return: buildings taxed on their value and on their rent.
class THouseTaxForm : public ReturnForm {
  Q_OBJECT
 public:
  explicit THouseTaxForm(const FormContext& context, QWidget* parent = nullptr);
};

// The city real-estate tax return, in the house tax return's design.
class TCityHouseTaxForm : public ReturnForm {
  Q_OBJECT
 public:
  explicit TCityHouseTaxForm(const FormContext& context, QWidget* parent = nullptr);
};

// The town land use tax return.
class TTownHouseUseForm : public ReturnForm {
  Q_OBJECT
 public:
  explicit TTownHouseUseForm(const FormContext& context, QWidget* parent = nullptr);
};

// The vehicle and vessel licence tax return; its cancel button is Button3.
class TVerhicleLicenseForm : public ReturnForm {
  Q_OBJECT
 public:
  explicit TVerhicleLicenseForm(const FormContext& context, QWidget* parent = nullptr);
};

// The vehicle and vessel use tax return: opened from the lists only, everything typed.
class TVihicleUseTaxForm : public ReturnForm {
  Q_OBJECT
 public:
  explicit TVihicleUseTaxForm(const FormContext& context, QWidget* parent = nullptr);
};

// The water conservancy fund, hardship relief fund and cultural undertakings fee return.
class TFundOfOthers : public ReturnForm {
  Q_OBJECT
 public:
  explicit TFundOfOthers(const FormContext& context, QWidget* parent = nullptr);
};

// The withholding agent's summary report of personal income tax.
class TPersonal : public ReturnForm {
  Q_OBJECT
 public:
  explicit TPersonal(const FormContext& context, QWidget* parent = nullptr);
};

// The institutions income tax return: a header of its own and 56 typed
// lines; opened from the lists only.
class TDifEnterpriseTaxForm : public ReturnForm {
  Q_OBJECT
 public:
  explicit TDifEnterpriseTaxForm(const FormContext& context, QWidget* parent = nullptr);
};

}  // namespace quill
