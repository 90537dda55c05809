#include "app/pdf/MergePages.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <stdexcept>
#include <string>
#include <system_error>

namespace mv::pdf {
namespace fs = std::filesystem;
namespace {

void Save(QPDF& document, const fs::path& target) {
    // The writer keeps the file name's pointer until it has written: the text must outlive it.
    const std::string fileName = target.string();
    QPDFWriter writer(document, fileName.c_str());
    writer.write();
}

void LoadInto(QPDF& document, const fs::path& file) {
    if (!fs::exists(file)) throw std::runtime_error("File not found: " + file.string());
    const std::string fileName = file.string();
    document.processFile(fileName.c_str());
}

// Every page and intermediate file is removed; one that cannot be removed stays.
void RemoveWorkFiles(const fs::path& folder, int pages) {
    std::error_code ignored;
    for (int n = 1; n <= pages; ++n) fs::remove(PageFile(folder, n), ignored);
    for (int k = 0; k < pages; ++k) fs::remove(MergedFile(folder, k), ignored);
}

void JoinAll(const fs::path& folder, int pages, const MergeProgress& progress) {
    // A joined file of an earlier report must never pass for this one.
    fs::remove(folder / "merged.pdf");
    if (pages < 1) throw std::runtime_error("The report has no pages");
    {
        QPDF first;
        LoadInto(first, PageFile(folder, 1));
        Save(first, MergedFile(folder, 0));
    }
    for (int p = 2; p <= pages; ++p) {
        if (progress.consoleLine) progress.consoleLine("Merging page " + std::to_string(p));
        MergeFiles(MergedFile(folder, p - 2), PageFile(folder, p), MergedFile(folder, p - 1));
    }
    if (progress.joined) progress.joined();
    fs::rename(MergedFile(folder, pages - 1), folder / "merged.pdf");
}

}  // namespace

fs::path PageFile(const fs::path& folder, int number) { return folder / ("page_" + std::to_string(number) + ".pdf"); }

fs::path MergedFile(const fs::path& folder, int number) {
    return folder / ("merged_" + std::to_string(number) + ".pdf");
}

void MergeFiles(const fs::path& first, const fs::path& second, const fs::path& target) {
    QPDF joined;
    LoadInto(joined, first);
    QPDF appended;
    LoadInto(appended, second);
    QPDFPageDocumentHelper pages(joined);
    for (auto& page : QPDFPageDocumentHelper(appended).getAllPages()) pages.addPage(page, false);
    Save(joined, target);
}

void MergePages(const fs::path& folder, int pages, const MergeProgress& progress) {
    try {
        JoinAll(folder, pages, progress);
    } catch (...) {
        RemoveWorkFiles(folder, pages);
        throw;
    }
    RemoveWorkFiles(folder, pages);
}

}  // namespace mv::pdf
