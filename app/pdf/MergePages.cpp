#include "app/pdf/MergePages.h"

#include "foundation/detail/AtomicFile.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <fstream>
#include <iterator>
#include <algorithm>
#include <list>
#include <string_view>
#include <vector>
#include <stdexcept>
#include <string>
#include <system_error>

namespace mv::pdf {
namespace fs = std::filesystem;
namespace {

// One page file, read whole: qpdf copies a page's streams from it only when the joined file
// is written, so it must live until then, and it holds no open file meanwhile (a long report
// would otherwise keep a descriptor per page).
struct PageSource {
    std::string name;
    std::string bytes;
    QPDF document;

    explicit PageSource(const fs::path& file) : name(file.string()) {
        std::ifstream in(file, std::ios::binary);
        if (!in) throw std::runtime_error("File not found: " + name);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        document.processMemoryFile(name.c_str(), bytes.data(), bytes.size());
    }
};

// Written in memory first and then through the file layer, so that a failing write says why
// ("No space left on device") instead of leaving a cut file for the next reader to puzzle over.
void Save(QPDF& document, const fs::path& target) {
    QPDFWriter writer(document);
    writer.setOutputMemory();
    writer.write();
    const auto buffer = writer.getBufferSharedPointer();
    detail::WriteWholeFile(target,
                           std::string_view(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize()));
}

// Every page and intermediate file is removed; one that cannot be removed stays.
void RemoveWorkFiles(const fs::path& folder, int pages) {
    std::error_code ignored;
    for (int n = 1; n <= pages; ++n) fs::remove(PageFile(folder, n), ignored);
    for (int k = 0; k < pages; ++k) fs::remove(MergedFile(folder, k), ignored);
}

// All pages go into the first page's document, which is written once: the time grows with
// the page count, not with its square as a join file by file would.
void JoinAll(const fs::path& folder, int pages, const MergeProgress& progress) {
    if (pages < 1) throw std::runtime_error("The report has no pages");
    std::list<PageSource> sources;  // stable addresses: the joined document refers to them
    QPDFPageDocumentHelper joined(sources.emplace_back(PageFile(folder, 1)).document);
    for (int p = 2; p <= pages; ++p) {
        if (progress.consoleLine) progress.consoleLine("Merging page " + std::to_string(p));
        for (auto& page : QPDFPageDocumentHelper(sources.emplace_back(PageFile(folder, p)).document).getAllPages())
            joined.addPage(page, false);
    }
    // Written under the last intermediate name first: the earlier report stays merged.pdf until
    // this one is whole, and a failed write leaves no partial file behind.
    const fs::path last = MergedFile(folder, pages - 1);
    Save(sources.front().document, last);
    if (progress.joined) progress.joined();
    fs::rename(last, folder / "merged.pdf");
}

}  // namespace

fs::path PageFile(const fs::path& folder, int number) { return folder / ("page_" + std::to_string(number) + ".pdf"); }

fs::path MergedFile(const fs::path& folder, int number) {
    return folder / ("merged_" + std::to_string(number) + ".pdf");
}

namespace {

// "<prefix><digits>.pdf"
bool NumberedFile(const std::string& name, const std::string& prefix) {
    const std::string suffix = ".pdf";
    if (name.size() <= prefix.size() + suffix.size() || !name.starts_with(prefix) || !name.ends_with(suffix))
        return false;
    const auto digits = std::string_view(name).substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    return std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

void RemovePageFiles(const fs::path& folder) {
    std::error_code ec;
    std::vector<fs::path> found;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (NumberedFile(name, "page_") || NumberedFile(name, "merged_")) found.push_back(it->path());
    }
    for (const auto& file : found) fs::remove(file, ec);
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
