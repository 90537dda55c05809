/*
 * Builds small PDF and PNG files in memory for tests, and reads PDF files back by running
 * command-line tools and parsing what they print. The readers go through CommandOutput with Quoted
 * paths and discard the tools' error messages. A tool that fails without printing anything
 * therefore shows up as empty output, which the readers turn into an empty value, 0 or, for the
 * page count, -1. Positions and sizes of text and areas are in points; only PdfDrawnArea converts
 * them to pixels.
 */
#include "tests/pdf/PdfFiles.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <stdlib.h>
#include <sstream>
#include <vector>

namespace mv::pdf::testing {

// The text goes into a PDF string as it stands, so it must not contain backslashes or unbalanced
// parentheses. It starts 700 points above the bottom edge, so a lower page would not show it.
std::string OnePagePdf(const std::string& text, double widthPoints, double heightPoints) {
    const std::string content = "BT /F1 24 Tf 72 700 Td (" + text + ") Tj ET";
    std::ostringstream size;
    size << widthPoints << " " << heightPoints;
    const std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + size.str() +
            "] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    };
    std::string pdf = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        // The cross-reference table needs the byte position at which an object starts, so it is
        // taken before the object is appended. Objects are numbered from 1: offsets[0] belongs to
        // object 1.
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const auto offset : offsets) {
        std::array<char, 32> line{};
        // A cross-reference entry must be exactly 20 bytes, as readers compute its position: ten
        // digits, five digits, the letter, two separating spaces, and the closing space and
        // newline.
        std::snprintf(line.data(), line.size(), "%010zu 00000 n \n", offset);
        pdf += line.data();
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

void WriteOnePagePdf(const std::filesystem::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << OnePagePdf(text);
}

std::string SmallPng() {
    static constexpr char kPng[] =
        "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x10\x00\x00\x00\x10\x08\x02\x00"
        "\x00\x00\x90\x91\x68\x36\x00\x00\x00\x16\x49\x44\x41\x54\x78\xda\x63\x38\x21\x27\x47\x12\x62\x18\xd5\x30\xaa"
        "\x61\xf8\x6a\x00\x00\xe4\x62\x04\x10\xe9\x9b\x80\xf1\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82";
    // The length is passed explicitly because the data contains zero bytes, at which a plain C
    // string would end; the 1 taken off is the terminating zero of the literal.
    return {kPng, sizeof kPng - 1};
}

std::string SmallBluePng() {
    // Blue pixels deflate to as many bytes as red ones: only four bytes of the deflated data,
    // its Adler-32 and the chunk's CRC differ.
    std::string png = SmallPng();
    // Both replacements put in as many bytes as they take out, so the chunk lengths stay right.
    // The positions 44 and 59 are tied to the exact bytes of SmallPng and must change with them.
    png.replace(44, 4, "\x90\x93\x3b\x41", 4);
    png.replace(59, 8, "\x90\x53\x04\x10\x94\xd9\x7a\xbe", 8);
    return png;
}

// Runs the command through the shell and returns its standard output, binary data included. The
// exit status is dropped, so callers can judge success only by the output.
std::string CommandOutput(const std::string& command) {
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) return {};
    std::string output;
    std::array<char, 4096> buffer{};
    while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe.get())) output.append(buffer.data(), n);
    return output;
}

namespace {
// Single quotes keep the shell from splitting the path at spaces or expanding characters in it;
// this holds for paths that contain no single quote themselves.
std::string Quoted(const std::filesystem::path& file) { return "'" + file.string() + "'"; }

// Returns the value of the first pdfinfo line that starts with the field name and a colon, without
// its leading spaces: "Pages:   3" gives "3". A missing field and a failed command both give an
// empty string.
std::string InfoField(const std::filesystem::path& file, const std::string& field) {
    std::istringstream info(CommandOutput("pdfinfo " + Quoted(file) + " 2>/dev/null"));
    for (std::string line; std::getline(info, line);) {
        if (line.rfind(field + ":", 0) != 0) continue;
        const auto value = line.find_first_not_of(' ', field.size() + 1);
        return value == std::string::npos ? std::string() : line.substr(value);
    }
    return {};
}
}  // namespace

std::string PdfText(const std::filesystem::path& file) {
    return CommandOutput("pdftotext -layout " + Quoted(file) + " - 2>/dev/null");
}

std::vector<std::string> PdfPageTexts(const std::filesystem::path& file) {
    // pdftotext ends every page with a form feed.
    const std::string text = PdfText(file);
    std::vector<std::string> pages;
    // Text after the last form feed is not a page and is dropped, while a page without text still
    // yields an entry, so the index remains the page number minus one.
    for (std::size_t begin = 0, end; (end = text.find('\f', begin)) != std::string::npos; begin = end + 1)
        pages.push_back(text.substr(begin, end - begin));
    return pages;
}

int PdfPageCount(const std::filesystem::path& file) {
    const std::string pages = InfoField(file, "Pages");
    return pages.empty() ? -1 : std::stoi(pages);
}

std::string PdfPageSize(const std::filesystem::path& file) { return InfoField(file, "Page size"); }

namespace {
// The value of attribute `name` in the tag text `tag`; 0 when it is missing.
double Attribute(const std::string& tag, const std::string& name) {
    // The leading space keeps the name from matching the end of a longer attribute name. The 3
    // added below skips that space, the equals sign and the opening quote; strtod then stops at
    // the closing quote.
    const auto at = tag.find(" " + name + "=\"");
    return at == std::string::npos ? 0 : std::strtod(tag.c_str() + at + name.size() + 3, nullptr);
}

std::string Unescaped(std::string text) {
    // The ampersand has to come last: "&amp;lt;" stands for the text "&lt;", and replacing the
    // ampersand first would turn it into "<".
    for (const auto& [entity, character] : std::vector<std::pair<std::string, std::string>>{
             {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}})
        for (auto at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1))
            text.replace(at, entity.size(), character);
    return text;
}

struct Word {
    double left, right, top, bottom;
    std::string text;
};

// A word whose middle lies within the height of a line's first word stands on that line (the
// words of a table row may sit a little higher or lower than each other).
std::vector<PdfTextLine> LinesOf(std::vector<Word> words) {
    const auto middle = [](const Word& word) { return (word.top + word.bottom) / 2; };
    std::stable_sort(words.begin(), words.end(), [&](const Word& a, const Word& b) { return middle(a) < middle(b); });
    std::vector<std::vector<Word>> groups;
    for (auto& word : words) {
        // Words arrive sorted by their middle, and the limit stays that of the line's first word,
        // so it does not creep down as words join. With a first word from 100 to 112, a middle of
        // 111 joins the line and 113 starts a new one.
        if (groups.empty() || middle(word) > groups.back().front().bottom) groups.emplace_back();
        groups.back().push_back(std::move(word));
    }
    std::vector<PdfTextLine> lines;
    for (auto& group : groups) {
        std::sort(group.begin(), group.end(), [](const Word& a, const Word& b) { return a.left < b.left; });
        // After sorting by left edge the front word is merely the leftmost; its top and bottom are
        // starting values that the loop widens to enclose the whole line.
        PdfTextLine line{group.front().top, group.front().bottom, {}, {}};
        for (auto& word : group) {
            line.top = std::min(line.top, word.top);
            line.bottom = std::max(line.bottom, word.bottom);
            line.words.push_back(std::move(word.text));
            line.spans.push_back({word.left, word.right});
        }
        lines.push_back(std::move(line));
    }
    return lines;
}
}  // namespace

std::vector<std::vector<PdfTextLine>> PdfPageLines(const std::filesystem::path& file) {
    const std::string xhtml = CommandOutput("pdftotext -bbox " + Quoted(file) + " - 2>/dev/null");
    std::vector<std::vector<PdfTextLine>> pages;
    std::vector<Word> words;
    // Walks from tag to tag, collecting words until the closing page tag turns them into lines. A
    // page without words keeps an empty entry, so later pages do not shift.
    for (std::size_t at = xhtml.find('<'); at != std::string::npos; at = xhtml.find('<', at + 1)) {
        const auto end = xhtml.find('>', at);
        if (end == std::string::npos) break;
        const std::string tag = xhtml.substr(at, end - at + 1);
        if (tag.starts_with("<page ")) {
            pages.emplace_back();
        } else if (tag == "</page>" && !pages.empty()) {
            pages.back() = LinesOf(std::move(words));
            // The vector was moved from, so it is cleared to be surely empty before the next
            // page's words are added.
            words.clear();
        } else if (tag.starts_with("<word ")) {
            const auto close = xhtml.find("</word>", end);
            if (close == std::string::npos) break;
            words.push_back({Attribute(tag, "xMin"), Attribute(tag, "xMax"), Attribute(tag, "yMin"),
                             Attribute(tag, "yMax"), Unescaped(xhtml.substr(end + 1, close - end - 1))});
        }
    }
    return pages;
}

int PdfImageCount(const std::filesystem::path& file) {
    // pdfimages -list prints two header lines, then one line per image.
    const std::string listing = CommandOutput("pdfimages -list " + Quoted(file) + " 2>/dev/null");
    const auto lines = std::count(listing.begin(), listing.end(), '\n');
    // Three lines of output mean one image; no output, as after a failure, counts as 0.
    return lines > 2 ? static_cast<int>(lines - 2) : 0;
}

std::optional<std::array<int, 3>> PdfFirstImageColour(const std::filesystem::path& file) {
    // A writable array is needed because mkdtemp replaces the X characters in place with the name
    // of the folder it creates.
    char folderName[] = "/tmp/mv-pdf-images-XXXXXX";
    if (!mkdtemp(folderName)) return std::nullopt;
    const std::filesystem::path folder = folderName;
    // Without a format option pdfimages writes an RGB image as a binary PPM file: "P6", the
    // width, the height and the largest value, then the pixels.
    CommandOutput("pdfimages -f 1 -l 1 " + Quoted(file) + " " + Quoted(folder / "image") + " 2>/dev/null");
    std::optional<std::array<int, 3>> colour;
    std::ifstream image(folder / "image-000.ppm", std::ios::binary);
    std::string magic;
    int width = 0, height = 0, largest = 0;
    // The final get takes the single whitespace byte after the header. Skipping whitespace in
    // general could swallow pixel bytes that happen to have such values.
    if (image >> magic >> width >> height >> largest && magic == "P6" && largest == 255 && image.get()) {
        std::array<char, 3> pixel{};
        if (image.read(pixel.data(), 3))
            colour = std::array<int, 3>{static_cast<unsigned char>(pixel[0]), static_cast<unsigned char>(pixel[1]),
                                        static_cast<unsigned char>(pixel[2])};
    }
    std::error_code ignored;
    // Reached whether or not a colour was found, so the temporary folder does not stay behind; the
    // error code overload keeps a failed removal from throwing.
    std::filesystem::remove_all(folder, ignored);
    return colour;
}

GreyImage PdfDrawnArea(const std::filesystem::path& file, int page, double left, double top, double right,
                       double bottom, int dpi) {
    const auto pixels = [dpi](double points) { return static_cast<int>(std::lround(points * dpi / 72.0)); };
    // The edges are rounded first and then subtracted, so areas that share an edge in points also
    // share it in pixels. At 144 dpi, 10.3 to 20.2 points becomes pixels 21 to 40, a width of 19.
    const int x = pixels(left), y = pixels(top), width = pixels(right) - x, height = pixels(bottom) - y;
    if (width <= 0 || height <= 0) return {};
    // Without a file name pdftoppm writes the page to standard output; with -gray as a binary
    // PGM file: "P5", the width, the height and the largest value, then the pixels.
    const std::string command = "pdftoppm -gray -f " + std::to_string(page) + " -l " + std::to_string(page) + " -r " +
                                std::to_string(dpi) + " -x " + std::to_string(x) + " -y " + std::to_string(y) + " -W " +
                                std::to_string(width) + " -H " + std::to_string(height) + " " + Quoted(file) +
                                " 2>/dev/null";
    std::istringstream drawn(CommandOutput(command));
    std::string magic;
    GreyImage image;
    int largest = 0;
    if (!(drawn >> magic >> image.width >> image.height >> largest) || magic != "P5" || largest != 255 ||
        image.width <= 0 || image.height <= 0 || !drawn.get())
        return {};
    // The size comes from the image header rather than from the request, and a stream with fewer
    // pixels than that yields an empty image instead of a partly filled one.
    image.pixels.resize(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height));
    if (!drawn.read(reinterpret_cast<char*>(image.pixels.data()), static_cast<std::streamsize>(image.pixels.size())))
        return {};
    return image;
}

std::vector<std::string> PdfFontNames(const std::filesystem::path& file) {
    // pdffonts prints two header lines, then one line per font, its name first.
    std::istringstream listing(CommandOutput("pdffonts " + Quoted(file) + " 2>/dev/null"));
    std::vector<std::string> names;
    std::string line;
    for (int header = 0; header < 2 && std::getline(listing, line); ++header) {}
    while (std::getline(listing, line)) {
        std::string name = line.substr(0, line.find(' '));
        // An embedded subset carries a tag before its name: "ABCDEF+Helvetica" becomes
        // "Helvetica", so callers can compare plain font names.
        if (const auto tag = name.find('+'); tag != std::string::npos) name.erase(0, tag + 1);
        if (!name.empty()) names.push_back(name);
    }
    return names;
}

}  // namespace mv::pdf::testing
