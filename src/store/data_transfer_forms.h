#pragma once
// The data export and import forms: chosen material files copied out
// unchanged, and material files of a folder read, shown and stored with
// index entries.
#include <map>
#include <string>
#include <vector>

#include "store/export_import.h"
#include "ui/working_form.h"

class QComboBox;
class QDateEdit;
class QLineEdit;

namespace quill {

class Grid;

class TDataOutputForm : public WorkingForm {
  Q_OBJECT
 public:
  explicit TDataOutputForm(const FormContext& context, QWidget* parent = nullptr);
  Grid* grid() const { return grid_; }
  QComboBox* reportType() const { return type_; }
  QDateEdit* from() const { return from_; }
  QDateEdit* to() const { return to_; }
  QLineEdit* folder() const { return folder_; }

  void query();   // "查询"
  void exportChecked();  // "导出"
  void browse();  // "浏览"

 private:
  void showRows();
  QComboBox* type_;
  QDateEdit* from_;
  QDateEdit* to_;
  QLineEdit* folder_;
  QComboBox* exportType_;
  Grid* grid_;
  InfoList rows_;
  std::map<std::string, std::string> codes_;  // type name -> code
};

class TDataInputForm : public WorkingForm {
  Q_OBJECT
 public:
  explicit TDataInputForm(const FormContext& context, QWidget* parent = nullptr);
  Grid* grid() const { return grid_; }
  QComboBox* reportType() const { return type_; }
  QLineEdit* folder() const { return folder_; }

  void query();        // "查询"
  void importChecked();  // "导入"
  void clearRows();    // "清空"
  void browse();       // "浏览"
  // "删除" in a data row (counted from the heading row).
  void deleteRow(int row);

 private:
  void showRows();
  QComboBox* type_;
  QLineEdit* folder_;
  Grid* grid_;
  std::string queriedFolder_;
  std::vector<ImportRow> rows_;
  std::map<std::string, std::string> codes_;  // type name -> code
  std::map<std::string, std::string> names_;  // code -> type name
};

}  // namespace quill
