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

}  // namespace quill
