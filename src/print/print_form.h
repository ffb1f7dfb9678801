#pragma once
// The printed copy of a stored material, on paper or as a PDF, read off the
// material's own form in view mode: whatever the form shows (its title, the
// lines of labels and fields, its header and declaration blocks, every grid
// with its headings and footer sums, every tab) is printed in that order, so
// a form registered later prints without code of its own. Each page ends with
// the material's id, version, status, the print date and the page number; the
// copy ends with the server's receipt when there is one.
#include <functional>
#include <string>

#include "print/print_layout.h"

class QPagedPaintDevice;
class QString;
class QWidget;

namespace quill {

class StoredForm;
struct FormContext;

// Reads the copy's blocks off a form's window.
print::Document readFormCopy(QWidget* form);

// Whether the copy is printed across the page: its tables were drawn wide on
// screen, or their codes and amounts do not fit a portrait page whole.
bool landscapeCopy(const print::Document& doc);

// Told how far a copy has come (`done` of `total` steps, a text for the
// operator); returns false to stop it.
using PrintSteps = std::function<bool(int done, int total, const QString& text)>;

struct PrintOutcome {
  bool done = false;  // false: cancelled or failed; nothing was kept
  int pages = 0;
};

// Paints the copy onto a printer or PDF writer, page by page.
PrintOutcome paintCopy(const print::Document& doc, const print::CopyFacts& facts,
                       QPagedPaintDevice& device, const PrintSteps& steps);

// Writes the copy as a PDF file, atomically: a cancelled or failed copy leaves
// any earlier file of that name as it was. Throws quill::Error when the file
// cannot be written.
PrintOutcome writeCopyPdf(const print::Document& doc, const print::CopyFacts& facts,
                          const std::string& path, const PrintSteps& steps);

// The facts of the material a form shows.
print::CopyFacts formCopyFacts(StoredForm& form, const std::string& typeCode,
                               const FormContext& context);

// Adds "打印" to a stored form's window (print, preview, save as PDF): the one
// call each form makes, after its window is built.
void addPrintAction(StoredForm& form, const std::string& typeCode, const FormContext& context);

// The copy of a stored material by type code and file name (of the user's
// folder), for lists such as the history search: printed through the print
// dialog, or saved as a PDF at `pdfPath` (asked for when empty). Shows the
// progress and tells the operator the outcome. Returns the outcome.
PrintOutcome printStoredMaterial(const std::string& typeCode, const std::string& fileName,
                                 const FormContext& context, QWidget* parent = nullptr);
PrintOutcome savePdf(const std::string& typeCode, const std::string& fileName,
                     const FormContext& context, const std::string& pdfPath = {},
                     QWidget* parent = nullptr);

}  // namespace quill
