#pragma once

// Files for the tests: small PDFs and an image made here, and what poppler's tools read from a
// PDF file.

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace mv::pdf::testing {

/// A valid one-page PDF of the given size (points) whose text is `text`.
std::string OnePagePdf(const std::string& text, double widthPoints = 595, double heightPoints = 842);
void WriteOnePagePdf(const std::filesystem::path& file, const std::string& text);

/// An opaque 16 x 16 PNG image (a 1 x 1 image would be printed as a plain fill, not as an image).
std::string SmallPng();
/// SmallPng's twin in blue, of the same size in bytes (SmallPng is red).
std::string SmallBluePng();

/// The output of a command (standard output only); empty when it cannot run.
std::string CommandOutput(const std::string& command);
/// pdftotext of the whole file, with its page breaks (form feeds).
std::string PdfText(const std::filesystem::path& file);
/// pdftotext of each page, in the file's order.
std::vector<std::string> PdfPageTexts(const std::filesystem::path& file);
/// pdfinfo's "Pages:"; -1 when the file cannot be read.
int PdfPageCount(const std::filesystem::path& file);
/// pdfinfo's "Page size:" line value, e.g. "595.92 x 841.92 pts (A4)".
std::string PdfPageSize(const std::filesystem::path& file);
/// How many images pdfimages lists in the file.
int PdfImageCount(const std::filesystem::path& file);
/// The colour (red, green, blue) of the first pixel of the first image on the first page;
/// nullopt when there is none.
std::optional<std::array<int, 3>> PdfFirstImageColour(const std::filesystem::path& file);
/// The font names pdffonts lists in the file, one per embedded font, without subset tags
/// ("ABCDEF+DejaVuSans" gives "DejaVuSans").
std::vector<std::string> PdfFontNames(const std::filesystem::path& file);

/// A grey image: `width` x `height` pixels, rows top to bottom, 0 black to 255 white.
struct GreyImage {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> pixels;
};
/// An area of page `page` (1-based) as pdftoppm draws it at `dpi`; the area's edges are in
/// points from the page's top left corner. An empty image when it cannot be drawn.
GreyImage PdfDrawnArea(const std::filesystem::path& file, int page, double left, double top, double right,
                       double bottom, int dpi);

/// Where a word stands across the page: its left and right edges, points from the page's left.
struct PdfWordSpan {
    double left = 0;
    double right = 0;
};
/// A line of text as printed: the words that share a baseline, left to right, with their
/// spans (one per word), and the line's top and bottom (points from the page's top).
struct PdfTextLine {
    double top = 0;
    double bottom = 0;
    std::vector<std::string> words;
    std::vector<PdfWordSpan> spans;
};
/// The lines of each page, top to bottom (pdftotext -bbox).
std::vector<std::vector<PdfTextLine>> PdfPageLines(const std::filesystem::path& file);

}  // namespace mv::pdf::testing
