/*
 * Writes report pages as PDF objects through PdfFile, one content stream per page. Text goes in as
 * two-byte glyph numbers of a Type0 font built from the report font's regular or bold face. The
 * constructor checks that every text cell can be drawn this way and reserves the page tree and
 * shared resources objects; the ReportSurface calls then append operators to page_, and newPage
 * and finish flush it as a page object. Each Face records which glyphs were drawn and the
 * character behind each, so only finish writes the fonts, resources, page tree, catalog and info,
 * since subsets and widths depend on every page. Pictures are written at once and reused by
 * equality.
 */
#include "render/PdfSurface.h"

#include <QBuffer>
#include <QDateTime>
#include <QFontMetrics>
#include <QHash>
#include <QPdfWriter>
#include <algorithm>
#include <cmath>

#include "core/reports/ReportDoc.h"

namespace {

// The code points of UTF-8 text, which the report's cells hold well formed.
template <typename Visit>
bool eachCodePoint(std::string_view text, Visit visit) {
    // Decodes by the lead byte alone, without checking continuation bytes: C3 A9 gives 0x03 from
    // the lead, then (0x03 << 6) | 0x29 = 0xE9. A sequence cut off at the end yields the bits
    // gathered so far. Returns false as soon as visit does, so a caller can stop at the first
    // character it rejects.
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        char32_t c = b;
        int more = 0;
        if (b >= 0xF0) {
            c = b & 0x07;
            more = 3;
        } else if (b >= 0xE0) {
            c = b & 0x0F;
            more = 2;
        } else if (b >= 0xC0) {
            c = b & 0x1F;
            more = 1;
        }
        ++i;
        for (; more > 0 && i < text.size(); --more, ++i)
            c = (c << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
        if (!visit(c)) return false;
    }
    return true;
}

// A glyph's number as the two bytes a string of the page's text gives it,
// escaped where a literal string needs it.
void putGlyph(std::string& out, std::uint32_t glyph) {
    // High byte first, as Identity-H reads two-byte codes. Parentheses and backslash would end or
    // escape the literal string, and a bare CR or LF inside one is read back as a line end, so
    // those go in escaped; every other byte, zero included, goes in as it is.
    for (const auto byte :
         {static_cast<char>((glyph >> 8) & 0xFF), static_cast<char>(glyph & 0xFF)}) {
        switch (byte) {
            case '(':
            case ')':
            case '\\':
                out += '\\';
                out += byte;
                break;
            case '\r':
                out += "\\r";
                break;
            case '\n':
                out += "\\n";
                break;
            default:
                out += byte;
        }
    }
}

// Four upper-case hex digits in angle brackets, as a CMap writes codes: 0x41 gives <0041>.
void putHex4(std::string& out, unsigned value) {
    static const char hex[] = "0123456789ABCDEF";
    out += '<';
    for (int shift = 12; shift >= 0; shift -= 4) out += hex[(value >> shift) & 0xF];
    out += '>';
}

// The prefix of an embedded subset's name: six capitals from what it holds,
// so that two different subsets of one face are told apart.
std::string subsetTag(const std::vector<bool>& used, int faceNo) {
    // h mixes the face number with the index of each used glyph in order, and its six base-26
    // digits become letters, so the regular and bold subsets, or two documents drawing different
    // glyphs, get different names.
    std::size_t h = static_cast<std::size_t>(faceNo) * 0x9E3779B9u;
    for (std::size_t g = 0; g < used.size(); ++g)
        if (used[g]) h = h * 1000003u ^ g;
    std::string tag;
    for (int i = 0; i < 6; ++i) {
        tag += static_cast<char>('A' + h % 26);
        h /= 26;
    }
    return tag + '+';
}

}  // namespace

// Looks a character up in the face once and caches it; kUnknown marks an unseen slot because 0 is
// a real answer, the face having no glyph for it.
std::uint32_t PdfSurface::Face::glyph(char16_t c) {
    std::uint32_t& g = glyphOf[c];
    if (g == kUnknown) g = face->glyphOf(c);
    return g;
}

PdfSurface::PdfSurface(QIODevice* device, const QPageLayout& layout, const QString& title,
                       const QFont& reportFont, const ReportTable& doc)
    : device_(device), layout_(layout), title_(title) {
    // Sizes are worked out from points; a font sized in pixels is left to
    // the toolkit.
    if (reportFont.pointSizeF() <= 0) return;
    // Both faces are prepared before drawable runs, since drawable looks glyphs up in the face
    // each row's style picks. Any early return leaves file_ null, so ready() is false and nothing
    // reaches the device.
    for (int bold = 0; bold < 2; ++bold) {
        QFont font = reportFont;
        font.setBold(bold == 1);
        Face& f = faces_[static_cast<std::size_t>(bold)];
        f.face = std::make_unique<PdfFontFace>(QRawFont::fromFont(font));
        // A face the toolkit would slant or embolden itself is not drawn here.
        const QRawFont& raw = f.face->raw();
        if (!f.face->usable() || (font.bold() && raw.weight() < QFont::DemiBold) ||
            (font.italic() && raw.style() == QFont::StyleNormal))
            return;
        // One slot per UTF-16 unit, so glyph() can index by any char16_t; used and charOf are
        // indexed by glyph number.
        f.glyphOf.assign(0x10000, kUnknown);
        f.used.assign(static_cast<std::size_t>(f.face->glyphCount()), false);
        f.charOf.assign(static_cast<std::size_t>(f.face->glyphCount()), 0);
    }
    if (!drawable(doc)) return;
    const QRect paint = layout_.paintRectPixels(kResolution);
    width_ = paint.width();
    height_ = paint.height();
    file_ = std::make_unique<PdfFile>(device_);
    // The page tree and shared resources are reserved now because each page object refers to them;
    // finish writes their bodies.
    pagesObject_ = file_->reserve();
    resources_ = file_->reserve();
    // The first page is open from the start, which pages_ already counts.
    beginPage();
}

PdfSurface::~PdfSurface() = default;

bool PdfSurface::drawable(const ReportTable& doc) {
    // The last cell of a row holds its style and is skipped. Picture, page break and rule cells
    // carry no text, and a cell of three bytes or fewer has none after its kind and column. A
    // character above 0xFFFF, one needing shaping, or one without a glyph fails the whole
    // document; a space passes even when its glyph is 0.
    const int cells = doc.rowCells() - 1;
    for (int row = 0; row < doc.rowCount(); ++row) {
        Face& face = faces_[doc.styleHas(row, 'B') ? 1 : 0];
        const ReportTable::RowView view = doc.rowView(row);
        const char* at = view.bytes;
        for (int c = 0; c < cells && c < view.cells; at += view.lengths[c], ++c) {
            const std::string_view cell(at, view.lengths[c]);
            if (cell.size() <= 3 ||
                std::string_view("EIVH").find(cell[0]) != std::string_view::npos)
                continue;
            // Text starts at byte 3, matching the cell.mid(3) that DrawRow draws, and the face is
            // the one the row's B style selects, as in DrawRow.
            const bool ok = eachCodePoint(cell.substr(3), [&](char32_t ch) {
                if (ch > 0xFFFF || !DrawnAlone(ch)) return false;
                return face.glyph(static_cast<char16_t>(ch)) != 0 || ch == ' ';
            });
            if (!ok) return false;
        }
    }
    return true;
}

void PdfSurface::setFont(const QFont& font) {
    // A size is known by point size and weight, so setting a font seen before costs nothing and
    // keeps its index stable for textSize_.
    for (std::size_t i = 0; i < sizes_.size(); ++i)
        if (sizes_[i].font.pointSizeF() == font.pointSizeF() &&
            sizes_[i].font.bold() == font.bold()) {
            current_ = static_cast<int>(i);
            return;
        }
    // Measured as the toolkit measures for a page, so that the rows keep
    // their places whichever way the PDF is made.
    QBuffer nowhere;
    nowhere.open(QIODevice::WriteOnly);
    QPdfWriter page(&nowhere);
    // The resolution matches kResolution so height and ascent come out in this surface's pixels.
    page.setResolution(kResolution);
    const QFontMetrics metrics(font, &page);
    Size s;
    s.font = font;
    s.face = font.bold() ? 1 : 0;
    // Pixels per em at the surface's resolution: 10 points gives 10 * 1200 / 72, about 166.67.
    s.pixels = font.pointSizeF() * kResolution / 72.0;
    s.height = metrics.height();
    s.ascent = metrics.ascent();
    sizes_.push_back(s);
    current_ = static_cast<int>(sizes_.size()) - 1;
}

int PdfSurface::textWidth(const QString& text) {
    if (current_ < 0) return 0;
    const Size& s = sizes_[static_cast<std::size_t>(current_)];
    Face& face = faces_[static_cast<std::size_t>(s.face)];
    // Sums the face's own advances and scales units to pixels, so widths agree with what drawText
    // places: an advance of 1229 units at 2048 per em and 166.67 pixels measures about 100. Before
    // any setFont it answers 0.
    double units = 0;
    for (const QChar c : text) units += face.face->advance(face.glyph(c.unicode()));
    return static_cast<int>(std::llround(units * s.pixels / face.face->unitsPerEm()));
}

int PdfSurface::textHeight(const QString&) {
    return current_ < 0 ? 0 : sizes_[static_cast<std::size_t>(current_)].height;
}

void PdfSurface::drawText(int x, int y, const QString& text) {
    if (current_ < 0 || text.isEmpty()) return;
    const Size& s = sizes_[static_cast<std::size_t>(current_)];
    Face& face = faces_[static_cast<std::size_t>(s.face)];
    // The text matrix starts again at each BT, so the remembered position is reset with it.
    if (!inText_) {
        page_ += "BT\n";
        inText_ = true;
        textX_ = 0;
        textY_ = 0;
    }
    // The size is set again when it changes and after each page start, where beginPage sets
    // textSize_ to -1. The font object is reserved on first use so that finish writes only faces
    // that were drawn, under the names /F1 and /F2 it gives them.
    if (textSize_ != current_) {
        if (face.font == 0) face.font = file_->reserve();
        page_ += s.face == 0 ? "/F1 " : "/F2 ";
        // The Tf size is in surface pixels, since the page's cm scales them to points.
        PdfDecimal(page_, s.pixels);
        page_ += " Tf\n";
        textSize_ = current_;
    }
    const long long px = x;
    // The baseline: the row top plus the ascent, turned to page y.
    const long long py = pageY(static_cast<long long>(y) + s.ascent);
    // Td moves relative to the previous line start, hence the differences from textX_ and textY_.
    PdfNumber(page_, px - textX_);
    page_ += ' ';
    PdfNumber(page_, py - textY_);
    page_ += " Td(";
    textX_ = px;
    textY_ = py;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const std::uint32_t g = face.glyph(u);
        // The first character to draw a glyph is the one the ToUnicode map gives it.
        if (!face.used[g]) {
            face.used[g] = true;
            face.charOf[g] = u;
        }
        putGlyph(page_, g);
    }
    page_ += ")Tj\n";
}

void PdfSurface::endText() {
    if (!inText_) return;
    page_ += "ET\n";
    inText_ = false;
}

void PdfSurface::numbers(std::initializer_list<long long> values) {
    for (const long long v : values) {
        PdfNumber(page_, v);
        page_ += ' ';
    }
}

void PdfSurface::drawLine(int x1, int y1, int x2, int y2, bool dotted) {
    // Path operators are not allowed inside a text object, so any open one is closed first; fills
    // and images do the same.
    endText();
    // A dash of 30 surface pixels on and off, 1.8 points at the page's scale, undone after the
    // stroke so later lines are solid.
    if (dotted) page_ += "[30] 0 d\n";
    numbers({x1, pageY(y1)});
    page_ += "m ";
    numbers({x2, pageY(y2)});
    page_ += "l S\n";
    if (dotted) page_ += "[] 0 d\n";
}

void PdfSurface::fillRect(const QRect& rect, const QColor& color) {
    endText();
    // q and Q keep the fill colour from reaching later text and fills.
    page_ += "q ";
    for (const float part : {color.redF(), color.greenF(), color.blueF()}) {
        PdfDecimal(page_, part);
        page_ += ' ';
    }
    page_ += "rg ";
    // re takes the lower-left corner, so y is the rect's bottom: with height_ 10000, y 100 and
    // height 50 it is 9850.
    numbers({rect.x(), pageY(static_cast<long long>(rect.y()) + rect.height()), rect.width(),
             rect.height()});
    page_ += "re f Q\n";
}

void PdfSurface::drawImage(int x, int y, const QImage& image) {
    drawImageStretched(QRect(QPoint(x, y), image.size()), image);
}

void PdfSurface::drawImageStretched(const QRect& rect, const QImage& image) {
    if (image.isNull() || rect.isEmpty()) return;
    const int object = imageObject(image);
    if (object == 0) return;
    endText();
    page_ += "q ";
    // An image is painted into the unit square, so this matrix stretches it to the rect's size
    // with its lower-left corner in place.
    numbers({rect.width(), 0, 0, rect.height(), rect.x(),
             pageY(static_cast<long long>(rect.y()) + rect.height())});
    // The name carries the object number, which is how finish lists it among the resources.
    page_ += "cm/Im";
    PdfNumber(page_, object);
    page_ += " Do Q\n";
}

int PdfSurface::imageObject(const QImage& image) {
    // A picture is drawn on many pages (a letterhead) and kept once.
    for (const auto& [kept, object] : images_)
        if (kept == image) return object;
    // Pixels go in uncompressed, three bytes a pixel, row by row.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    std::string pixels;
    pixels.reserve(static_cast<std::size_t>(rgb.width()) * 3 * rgb.height());
    for (int y = 0; y < rgb.height(); ++y)
        pixels.append(reinterpret_cast<const char*>(rgb.constScanLine(y)),
                      static_cast<std::size_t>(rgb.width()) * 3);
    std::string entries = "/Type/XObject/Subtype/Image/Width ";
    PdfNumber(entries, rgb.width());
    entries += "/Height ";
    PdfNumber(entries, rgb.height());
    entries += "/ColorSpace/DeviceRGB/BitsPerComponent 8";
    // Transparency goes into a separate grey image of one byte a pixel, referred to as the soft
    // mask.
    if (image.hasAlphaChannel()) {
        const QImage alpha = image.convertToFormat(QImage::Format_Alpha8);
        std::string mask;
        for (int y = 0; y < alpha.height(); ++y)
            mask.append(reinterpret_cast<const char*>(alpha.constScanLine(y)),
                        static_cast<std::size_t>(alpha.width()));
        const int maskObject = file_->reserve();
        std::string maskEntries = "/Type/XObject/Subtype/Image/Width ";
        PdfNumber(maskEntries, alpha.width());
        maskEntries += "/Height ";
        PdfNumber(maskEntries, alpha.height());
        maskEntries += "/ColorSpace/DeviceGray/BitsPerComponent 8";
        file_->stream(maskObject, maskEntries, mask);
        entries += "/SMask ";
        PdfNumber(entries, maskObject);
        entries += " 0 R";
    }
    const int object = file_->reserve();
    file_->stream(object, entries, pixels);
    // Kept with the picture so that a later equal QImage finds the object.
    images_.emplace_back(image, object);
    return object;
}

void PdfSurface::beginPage() {
    // Text state belongs to a page's content stream, so it starts over with each page.
    page_.clear();
    inText_ = false;
    textSize_ = -1;
    // Pixels of the surface to the page's points, from the top left of the
    // printable part of the page; lines a hairline, as the toolkit draws them.
    const QRect paint = layout_.paintRectPixels(kResolution);
    // With scale 72 / 1200 = 0.06, a page 842 points tall and a printable rect 480 pixels from the
    // top and 13000 tall, the y offset is 842 - 13480 * 0.06 = 33.2, and surface y 0, which pageY
    // turns into 13000, lands at 813.2, the rect's top.
    const double scale = 72.0 / kResolution;
    const double pageHeight = layout_.fullRectPoints().height();
    PdfDecimal(page_, scale);
    page_ += " 0 0 ";
    PdfDecimal(page_, scale);
    page_ += ' ';
    PdfDecimal(page_, paint.left() * scale);
    page_ += ' ';
    PdfDecimal(page_, pageHeight - (paint.top() + paint.height()) * scale);
    page_ += " cm 0 w\n";
}

void PdfSurface::endPage() {
    endText();
    // The content stream is written before the page object that points to it; both go to the
    // device now, and only the page's number is kept.
    const int contents = file_->reserve();
    file_->stream(contents, {}, page_);
    const int page = file_->reserve();
    std::string body = "<</Type/Page/Parent ";
    PdfNumber(body, pagesObject_);
    body += " 0 R/Resources ";
    PdfNumber(body, resources_);
    body += " 0 R/Contents ";
    PdfNumber(body, contents);
    body += " 0 R>>";
    file_->object(page, body);
    kids_.push_back(page);
}

bool PdfSurface::newPage() {
    // A file that failed goes on taking pages, and forgetting them, so that
    // memory stays flat until the end says it failed.
    if (!ready()) return false;
    endPage();
    beginPage();
    ++pages_;
    return true;
}

void PdfSurface::writeFont(Face& f, int faceNo) {
    const PdfFontFace& face = *f.face;
    // A TrueType face goes in cut down, which its name's tag tells; a CFF
    // face goes in whole, as an OpenType font program.
    const bool cff = face.compact();
    // Only the TrueType subset carries the six-letter tag.
    const std::string name =
        (cff ? std::string() : subsetTag(f.used, faceNo)) + face.postScriptName().toStdString();
    if (cff) openType_ = true;
    const int cidFont = file_->reserve();
    const int descriptor = file_->reserve();
    const int fontFile = file_->reserve();
    const int toUnicode = file_->reserve();

    // A Type0 font with Identity-H takes the two-byte codes putGlyph wrote as CIDs.
    std::string body = "<</Type/Font/Subtype/Type0/BaseFont/" + name + (cff ? "-Identity-H" : "") +
                       "/Encoding/Identity-H/DescendantFonts[";
    PdfNumber(body, cidFont);
    body += " 0 R]/ToUnicode ";
    PdfNumber(body, toUnicode);
    body += " 0 R>>";
    file_->object(f.font, body);

    // The widths of the glyphs drawn, in runs of consecutive glyphs.
    // A CFF program that is not CID-keyed takes the CIDs as its glyph numbers.
    body = std::string("<</Type/Font/Subtype/") + (cff ? "CIDFontType0" : "CIDFontType2") +
           "/BaseFont/" + name +
           "/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>/FontDescriptor ";
    PdfNumber(body, descriptor);
    // For TrueType the Identity map makes each CID the glyph number itself.
    body += cff ? " 0 R/W[" : " 0 R/CIDToGIDMap/Identity/W[";
    const auto glyphs = static_cast<std::uint32_t>(f.used.size());
    // Widths are written as runs: glyphs 3, 4, 5 and 9 drawn give 3[w3 w4 w5]9[w9]. The inner loop
    // stops on the first unused glyph, which the outer ++g then passes over, and the last space of
    // a run becomes its closing bracket.
    for (std::uint32_t g = 0; g < glyphs; ++g) {
        if (!f.used[g]) continue;
        PdfNumber(body, g);
        body += '[';
        for (; g < glyphs && f.used[g]; ++g) {
            // In thousandths of the em: 1229 units at 2048 per em gives about 600.1.
            PdfDecimal(body, face.advance(g) * 1000.0 / face.unitsPerEm());
            body += ' ';
        }
        body.back() = ']';
    }
    body += "]>>";
    file_->object(cidFont, body);

    body = "<</Type/FontDescriptor/FontName/" + name + "/Flags ";
    // Descriptor flag 4 marks the face symbolic, and 5 adds fixed pitch.
    PdfNumber(body, face.fixedPitch() ? 5 : 4);
    body += "/FontBBox[";
    for (int i = 0; i < 4; ++i) {
        PdfNumber(body, face.bbox(i));
        body += i < 3 ? " " : "]";
    }
    body += "/ItalicAngle ";
    PdfDecimal(body, face.italicAngle());
    body += "/Ascent ";
    PdfNumber(body, face.ascent());
    body += "/Descent ";
    PdfNumber(body, face.descent());
    body += "/CapHeight ";
    PdfNumber(body, face.capHeight());
    body += cff ? "/StemV 80/FontFile3 " : "/StemV 80/FontFile2 ";
    PdfNumber(body, fontFile);
    body += " 0 R>>";
    file_->object(descriptor, body);

    // used is complete only once every page is drawn, which is why fonts are written in finish.
    const QByteArray program = face.fontProgram(f.used);
    std::string entries = "/Subtype/OpenType";
    if (!cff) {
        // A TrueType program states its length as Length1; an OpenType one carries the OpenType
        // subtype instead.
        entries = "/Length1 ";
        PdfNumber(entries, program.size());
    }
    file_->stream(fontFile, entries, std::string_view(program.constData(), program.size()));

    // The characters behind the glyphs, for a reader's search and copy.
    std::string map =
        "/CIDInit/ProcSet findresource begin\n12 dict begin\nbegincmap\n"
        "/CIDSystemInfo<</Registry(Adobe)/Ordering(UCS)/Supplement 0>>def\n"
        "/CMapName/Adobe-Identity-UCS def\n/CMapType 2 def\n"
        "1 begincodespacerange\n<0000><FFFF>\nendcodespacerange\n";
    std::vector<std::uint32_t> mapped;
    // Glyphs whose recorded character is 0 get no entry.
    for (std::uint32_t g = 0; g < glyphs; ++g)
        if (f.used[g] && f.charOf[g] != 0) mapped.push_back(g);
    // A bfchar block holds at most 100 entries, so 250 mapped glyphs go out as blocks of 100, 100
    // and 50.
    for (std::size_t from = 0; from < mapped.size(); from += 100) {
        const std::size_t to = std::min(mapped.size(), from + 100);
        PdfNumber(map, static_cast<long long>(to - from));
        map += " beginbfchar\n";
        for (std::size_t i = from; i < to; ++i) {
            putHex4(map, mapped[i]);
            putHex4(map, f.charOf[mapped[i]]);
            map += '\n';
        }
        map += "endbfchar\n";
    }
    map += "endcmap\nCMapName currentdict/CMap defineresource pop\nend\nend\n";
    file_->stream(toUnicode, {}, map);
}

bool PdfSurface::finish() {
    // A surface that never became ready writes nothing here and reports failure.
    if (!ready()) return false;
    endPage();
    std::string fonts;
    // A face never drawn with has font 0 and is neither written nor listed.
    for (std::size_t i = 0; i < faces_.size(); ++i) {
        Face& f = faces_[i];
        if (f.font == 0) continue;
        writeFont(f, static_cast<int>(i));
        fonts += i == 0 ? "/F1 " : "/F2 ";
        PdfNumber(fonts, f.font);
        fonts += " 0 R";
    }
    // One resource dictionary serves every page, naming each picture /Im with its object number,
    // as drawImageStretched refers to it.
    std::string body = "<</Font<<" + fonts + ">>";
    if (!images_.empty()) {
        body += "/XObject<<";
        for (const auto& [image, object] : images_) {
            body += "/Im";
            PdfNumber(body, object);
            body += ' ';
            PdfNumber(body, object);
            body += " 0 R";
        }
        body += ">>";
    }
    body += ">>";
    file_->object(resources_, body);

    const QRect media = layout_.fullRectPoints();
    // The media box on the page tree is inherited by every page.
    body = "<</Type/Pages/MediaBox[0 0 ";
    PdfNumber(body, media.width());
    body += ' ';
    PdfNumber(body, media.height());
    body += "]/Count ";
    PdfNumber(body, static_cast<long long>(kids_.size()));
    body += "/Kids[";
    for (const int kid : kids_) {
        PdfNumber(body, kid);
        body += " 0 R ";
    }
    body += "]>>";
    file_->object(pagesObject_, body);

    const int catalog = file_->reserve();
    // An OpenType font program needs a reader of PDF 1.6.
    body = openType_ ? "<</Type/Catalog/Version/1.6/Pages " : "<</Type/Catalog/Pages ";
    PdfNumber(body, pagesObject_);
    body += " 0 R>>";
    file_->object(catalog, body);

    const int info = file_->reserve();
    // A UTC time in PDF's date form, marked with Z.
    const QString now = QDateTime::currentDateTimeUtc().toString("yyyyMMddHHmmss");
    body = "<</Title " + PdfTextString(title_) + "/Creator(Tallywick)/Producer(Tallywick)" +
           "/CreationDate(D:" + now.toStdString() + "Z)>>";
    file_->object(info, body);
    return file_->finish(catalog, info);
}
