#pragma once
// The social insurance windows: the return form (own header with the levy
// type, the detail grid, the signature block), its type chooser, and the
// input and upload lists (the return lists fed with the insurance tables).
#include <memory>

#include "returns/tax_table_declare_form.h"
#include "returns/tax_table_input_form.h"
#include "returns/tax_table_type_form.h"
#include "ui/stored_dialog.h"
#include "ui/working_form.h"

class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;

namespace quill {

class CellBlock;
class EditGrid;
class GridData;

class TSocialInsuranceForm : public StoredDialog {
  Q_OBJECT
 public:
  static constexpr int kWidth = 800;
  static constexpr int kHeight = 600;

  explicit TSocialInsuranceForm(const FormContext& context, QWidget* parent = nullptr);
  ~TSocialInsuranceForm() override;

  void initContent(const MaterialContent& content) override;
  void startNewFor(const Period& period) override;
  // A new return: offers to start from the newest earlier return's fee
  // types, items and numbers of contributors.
  void startNew() override;
  // Validates and saves; closes after a save, stays open with every entry
  // after a fault or a failed write.
  void save() override;
  void setViewMode() override;

  CellBlock* headerGrid() const;
  QComboBox* levyTypeList() const;
  EditGrid* detailGrid() const;
  CellBlock* signatureGrid() const;
  QPushButton* saveButton() const;
  QPushButton* cancelButton() const;
  QString statusText() const;

 private:
  struct Parts;
  FormContext context_;
  std::unique_ptr<Parts> parts_;
};

// "请选择社保类型": the one insurance return type.
class TInsuranceTypeForm : public TtaxTableTypeForm {
  Q_OBJECT
 public:
  explicit TInsuranceTypeForm(const FormContext& context, QWidget* parent = nullptr);
};

// "社保信息录入": this month's entered and declared insurance returns.
class TInsuranceInputForm : public TTaxTableInputForm {
  Q_OBJECT
 public:
  explicit TInsuranceInputForm(const FormContext& context, QWidget* parent = nullptr);

 protected:
  TtaxTableTypeForm* makeChooser() override;
};

// "社保信息在线上传": this month's entered insurance returns, uploaded as "declare".
class TInsuranceDeclareForm : public TtaxTableDeclareForm {
  Q_OBJECT
 public:
  TInsuranceDeclareForm(const FormContext& context, Session& session, QWidget* parent = nullptr,
                        CommandSender send = sendCommand, Connectivity net = systemConnectivity());
};

}  // namespace quill
