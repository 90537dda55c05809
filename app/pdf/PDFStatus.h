#pragma once

// What the PDF report producer tells its owner.

#include <functional>
#include <string>

namespace mv::pdf {

/// The states of a report, in this order.
enum class TPDFStatus { pdfInProgress, pdfDone, pdfEmailError, pdfEmailComplete, pdfEmailStarting, pdfError };

/// The owner's status handler, on the main thread. The text is the progress percentage for
/// pdfInProgress, the joined file's path for pdfDone, the error text for pdfEmailError and
/// pdfError, and empty for the others.
using TPDFCallback = std::function<void(TPDFStatus status, const std::string& text)>;

}  // namespace mv::pdf
