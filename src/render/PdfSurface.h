// Report pages written straight into a PDF file: each text goes in as one
// run of glyphs of the report font, which is embedded (a TrueType face cut
// down to the glyphs drawn), with the characters behind them so that the
// text can be selected and searched. Pages go to the device as they are
// finished.
#pragma once

#include <QByteArray>
#include <QFont>
#include <QImage>
#include <QPageLayout>
#include <QString>
#include <array>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "render/PdfFile.h"
#include "render/PdfFont.h"
#include "render/ReportRender.h"

class QIODevice;
class ReportTable;

class PdfSurface : public ReportSurface {
  public:
    // Pages of layout for the document's rows, titled title. ready() is
    // false, and nothing has been written, when a text of doc cannot be
    // drawn glyph by glyph in the report font's own faces (a character the
    // face lacks or one that needs shaping), or a face cannot be embedded.
    PdfSurface(QIODevice* device, const QPageLayout& layout, const QString& title,
               const QFont& reportFont, const ReportTable& doc);
    ~PdfSurface() override;

    bool ready() const { return file_ != nullptr; }
    // Ends the last page and the file; false when it could not be written.
    bool finish();
    int pages() const { return pages_; }

    bool isPrinter() const override { return true; }
    void setFont(const QFont& font) override;
    int textWidth(const QString& text) override;
    int textHeight(const QString& text) override;
    void drawText(int x, int y, const QString& text) override;
    void drawLine(int x1, int y1, int x2, int y2, bool dotted) override;
    void fillRect(const QRect& rect, const QColor& color) override;
    void drawImage(int x, int y, const QImage& image) override;
    void drawImageStretched(const QRect& rect, const QImage& image) override;
    bool newPage() override;
    int pageWidth() const override { return width_; }
    int resolutionX() const override { return kResolution; }
    int resolutionY() const override { return kResolution; }

  private:
    // The surface's pixels to the inch, as a PDF writer of the toolkit has them.
    static constexpr int kResolution = 1200;
    static constexpr std::uint32_t kUnknown = 0xFFFFFFFF;

    // A face of the report font: its glyphs as found so far, those drawn,
    // and the character behind each for the text's extraction.
    struct Face {
        std::unique_ptr<PdfFontFace> face;
        std::vector<std::uint32_t> glyphOf;  // by UTF-16 unit; kUnknown until looked up
        std::vector<bool> used;
        std::vector<char16_t> charOf;  // by glyph
        int font = 0;                  // the object of the font once drawn with
        std::uint32_t glyph(char16_t c);
    };
    // A size and weight of the report font as the rows use it.
    struct Size {
        QFont font;
        int face = 0;
        double pixels = 0;
        int height = 0;
        int ascent = 0;
    };

    bool drawable(const ReportTable& doc);
    void beginPage();
    void endPage();
    void endText();
    // Numbers onto the page's content, each followed by a space.
    void numbers(std::initializer_list<long long> values);
    void writeFont(Face& face, int faceNo);
    int imageObject(const QImage& image);
    // A y of the surface as the page's y, which runs upwards.
    long long pageY(long long y) const { return height_ - y; }

    QIODevice* device_;
    std::unique_ptr<PdfFile> file_;
    QPageLayout layout_;
    QString title_;
    std::array<Face, 2> faces_;  // regular, bold
    std::vector<Size> sizes_;
    int current_ = -1;
    int width_ = 0;
    int height_ = 0;
    std::string page_;
    std::string run_;
    bool inText_ = false;
    long long textX_ = 0;
    long long textY_ = 0;
    int textSize_ = -1;  // the size the page's text is set in, -1 for none yet
    int pages_ = 1;
    int pagesObject_ = 0;
    int resources_ = 0;
    std::vector<int> kids_;
    std::vector<std::pair<QImage, int>> images_;
    bool openType_ = false;  // a font went in as an OpenType program
};
