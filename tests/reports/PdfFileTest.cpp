// The report's pages as a PDF file of our own writing, read back by
// independent readers (poppler's tools and qpdf) and set beside the same
// pages painted by the toolkit's PDF writer.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QFontInfo>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QRawFont>
#include <functional>

#include "ReportFixture.h"
#include "core/reports/ReportDoc.h"
#include "render/PdfFont.h"
#include "render/ReportRender.h"

namespace reporttest {
namespace {

class PdfFileTest : public ::testing::Test {
  protected:
    PdfFileTest() {
        font.setPointSize(10);
        SetFixedNow(EncodeDate(2025, 3, 14) + 0.5);
    }

    // The rows of a report over pages: a bold heading, texts at the left,
    // right and centre, rules along, across and under rows, and the payees
    // given, each with an amount.
    void write(const QStringList& payees, int pages = 2) {
        {
            const testsupport::PageLinesGuard lines([] { return 20; });
            report.begin(60, 5);
        }
        report.setTitles(QStringList{"Expense Detail", "for March 2025"});
        report.headingRows().setCell(0, 0, u"L00Payee");
        report.headingRows().setCell(1, 0, u"R59Amount");
        report.headingRows().setCell(4, 0, u"BU");
        for (int i = 0; i < pages * 12; ++i) {
            report.newPageIfFull(report.pageLine() + 1, true);
            report.newRow();
            const int row = report.curRow();
            report.doc().setCell(0, row, "L00" + payees[i % payees.size()]);
            report.doc().setCell(1, row, QString("R59-%1.05").arg(i * 1001));
            report.doc().setCell(2, row, u"V45");
            if (i % 5 == 4) report.doc().setCell(3, row, u"H00 59");
            if (i % 7 == 6) report.doc().setCell(3, row, u"C30centred");
        }
    }

    // The same pages through the toolkit's painting.
    QString paintedByTheToolkit() {
        const QString file = q(dir.file("toolkit.pdf"));
        QPdfWriter pdf(file);
        pdf.setPageLayout(DefaultReportPageLayout());
        EXPECT_GT(PrintReportPages(report, &pdf, font), 0);
        return file;
    }

    QString ours(const char* name = "ours.pdf") {
        const QString file = q(dir.file(name));
        EXPECT_TRUE(SaveReportPdf(report, file, font, DefaultReportPageLayout()));
        return file;
    }

    static QString text(const QString& file) {
        return RunTool(TALLYWICK_PDFTOTEXT, {"-layout", file, "-"});
    }

    testsupport::TempDir dir;
    testsupport::ClockGuard clock_;
    QFont font{"DejaVu Sans"};
    ReportWriter report;
};

// Every printable character and letters beyond, in a face with kerning, in
// a fixed one and in one with CFF outlines: the same text at the same places
// as the toolkit's, the file sound to qpdf, and each face embedded with the
// characters behind its glyphs.
TEST_F(PdfFileTest, TheTextIsWhereTheToolkitPutsItAndReadsBack) {
    QStringList payees;
    for (char16_t c = 32; c < 127; c += 40) {
        QString run;
        for (char16_t k = c; k < c + 40 && k < 127; ++k) run += QChar(k);
        payees << run;
    }
    payees << "Müller & Söhne, Zoë's café (Straße) \\ Œuvre €"
           << "Ωμέγα Привет";
    write(payees);
    // A TrueType face goes in cut down, a CFF face whole (the URW faces come
    // as Type 1 too, which the foundry tells apart).
    const struct {
        const char* family;
        const char* kind;
        bool cut;
    } faces[] = {{"DejaVu Sans", "CID TrueType", true},
                 {"DejaVu Sans Mono", "CID TrueType", true},
                 {"Nimbus Mono PS [UKWN]", "CID Type 0C (OT)", false}};
    for (const auto& face : faces) {
        SCOPED_TRACE(face.family);
        font.setFamily(face.family);
        // The family, perhaps with its foundry after it.
        ASSERT_TRUE(QFontInfo(font).family().startsWith(QString(face.family).section(" [", 0, 0)))
            << QFontInfo(font).family().toStdString() << ": installed with the test's packages?";
        const QString file = ours();
        const QString theirs = paintedByTheToolkit();
        EXPECT_GE(PdfPages(file), 2);
        EXPECT_EQ(PdfPages(file), PdfPages(theirs));
        EXPECT_EQ(PdfTitle(file), "Expense Detail");
        EXPECT_TRUE(PdfPageSize(file).startsWith("595 x 842")) << PdfPageSize(file).toStdString();
        const QString read = text(file);
        // The toolkit writes a CFF face's outlines as TrueType, with measures
        // of its own that the reader lays its columns out by: for that face
        // the lines are compared word for word.
        const auto words = [&face](const QString& t) {
            if (face.cut) return t.toStdString();
            QStringList lines = t.split('\n');
            for (QString& l : lines) l = l.simplified();
            return lines.join('\n').toStdString();
        };
        EXPECT_EQ(words(read), words(text(theirs)));
        for (const QString& payee : payees)
            EXPECT_TRUE(read.contains(payee)) << payee.toStdString() << "\n" << read.toStdString();
        EXPECT_TRUE(read.contains("-23023.05"));

        QProcess check;
        check.start(TALLYWICK_QPDF, {"--check", file});
        ASSERT_TRUE(check.waitForFinished(30000));
        EXPECT_EQ(check.exitCode(), 0) << check.readAllStandardOutput().toStdString();

        const QStringList fonts =
            RunTool(TALLYWICK_PDFFONTS, {file}).split('\n', Qt::SkipEmptyParts).mid(2);
        ASSERT_EQ(fonts.size(), 2) << fonts.join('\n').toStdString();
        for (const QString& f : fonts) {
            // name, type, encoding, embedded, subset, Unicode map, object
            EXPECT_TRUE(f.contains(face.kind)) << f.toStdString();
            const QStringList parts = f.simplified().split(' ');
            ASSERT_GE(parts.size(), 8) << f.toStdString();
            EXPECT_EQ(parts[0].contains('+'), face.cut) << f.toStdString();
            EXPECT_EQ(parts.mid(parts.size() - 5, 3),
                      QStringList({"yes", face.cut ? "yes" : "no", "yes"}))
                << f.toStdString();
        }
    }
}

// Which characters are drawn glyph after glyph, and which are left to the
// toolkit's layout: right-to-left and joined scripts, marks, direction controls.
TEST(DrawnAloneTest, OnlyCharactersThatNeedNoLayout) {
    const struct {
        char32_t c;
        bool alone;
    } cases[] = {{'A', true},    {' ', true},     {0xE9, true},    {0x20AC, true}, {0x3A9, true},
                 {0x416, true},  {0x4E2D, true},  {0x301, false},  {0x5D0, false}, {0x627, false},
                 {0x915, false}, {0x200F, false}, {0x202E, false}, {0xE01, false}, {'\t', false}};
    for (const auto& t : cases)
        EXPECT_EQ(DrawnAlone(t.c), t.alone) << std::hex << static_cast<unsigned>(t.c);
}

// A payee in Hebrew, in Arabic, with a combining accent or in characters the
// report font lacks still comes out whole: such a report goes through the
// toolkit's layout, which joins, orders and finds other fonts. So does a
// report font sized in pixels.
TEST_F(PdfFileTest, TextThatNeedsLayingOutIsLaidOut) {
    // A fixed face, which lacks the account sign that DejaVu Sans has.
    font.setFamily("DejaVu Sans Mono");
    const QStringList words{u8"שלום", u8"مرحبا", u8"Cafe\u0301", u8"Bank \u2100"};
    for (const QString& word : words) {
        SCOPED_TRACE(word.toStdString());
        write({"Plain payee", word}, 1);
        const QString file = ours();
        EXPECT_EQ(PdfPages(file), PdfPages(paintedByTheToolkit()));
        const QString read = text(file);
        EXPECT_TRUE(read.contains("Plain payee"));
        // The letters as a reader gives them back, in the order they are
        // stored when their glyphs stand right to left: joined forms read as
        // the letters they join, without the direction marks around them.
        const auto plain = [](const QString& t) {
            QString p = t.normalized(QString::NormalizationForm_KC);
            p.remove(QChar(0x202B)).remove(QChar(0x202C));
            return p;
        };
        EXPECT_TRUE(plain(read).contains(plain(word))) << read.toStdString();
    }
    // A font sized in pixels rather than points.
    write({"Plain payee"}, 1);
    font.setPixelSize(14);
    const QString file = ours();
    const QString theirs = paintedByTheToolkit();
    EXPECT_EQ(PdfPages(file), PdfPages(theirs));
    EXPECT_EQ(text(file).toStdString(), text(theirs).toStdString());
}

// A picture on every page goes into the file once, its transparency with
// it, and is drawn on each page at its printed size.
TEST_F(PdfFileTest, APictureIsKeptOnceAndDrawnOnEveryPage) {
    QImage logo(40, 20, QImage::Format_ARGB32);
    logo.fill(Qt::transparent);
    QPainter(&logo).fillRect(QRect(10, 5, 20, 10), Qt::darkGreen);
    const QString picture = q(dir.file("logo.png"));
    ASSERT_TRUE(logo.save(picture));
    write({"Payee"}, 3);
    // A letterhead above each page's title row.
    int pictures = 0;
    for (int row = 0; row < report.doc().rowCount(); ++row) {
        if (!report.doc().cell(0, row).startsWith("L00Page")) continue;
        report.doc().setCell(3, row, "IC30" + picture);
        report.doc().setCell(4, row, QString(" 0.50 1.00 "));
        ++pictures;
    }
    const QString file = ours();
    ASSERT_GE(pictures, 3);
    ASSERT_EQ(PdfPages(file), pictures);
    const QStringList list =
        RunTool(TALLYWICK_PDFIMAGES, {"-list", file}).split('\n', Qt::SkipEmptyParts).mid(2);
    // page, num, type (image or smask), width, height, ..., object id
    QStringList images;
    QSet<QString> objects;
    for (const QString& line : list) {
        const QStringList parts = line.simplified().split(' ');
        ASSERT_GE(parts.size(), 12) << line.toStdString();
        images << parts[2] + " " + parts[3] + "x" + parts[4];
        if (parts[2] == "image") objects.insert(parts[10]);
    }
    EXPECT_EQ(images.count("image 40x20"), pictures) << list.join('\n').toStdString();
    EXPECT_EQ(images.count("smask 40x20"), pictures) << list.join('\n').toStdString();
    EXPECT_EQ(objects.size(), 1) << list.join('\n').toStdString();
    // An inch wide: 40 pixels to the inch across.
    const QStringList first = list.first().simplified().split(' ');
    EXPECT_EQ(first[12], "40") << list.first().toStdString();
}

// A font file's tables as its directory places them: DejaVu Sans, as the
// test's packages install it, to be cut down or damaged.
class FontBytes {
  public:
    FontBytes() {
        QFile file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
        if (file.open(QIODevice::ReadOnly)) bytes = file.readAll();
    }
    quint32 get(qsizetype at, int size) const {
        quint32 v = 0;
        for (int i = 0; i < size; ++i) v = (v << 8) | static_cast<quint8>(bytes[at + i]);
        return v;
    }
    void put(qsizetype at, int size, quint32 v) {
        for (int i = size - 1; i >= 0; --i, v >>= 8) bytes[at + i] = static_cast<char>(v & 0xFF);
    }
    qsizetype table(const char* tag) const {
        for (quint32 i = 0; i < get(4, 2); ++i)
            if (bytes.mid(12 + 16 * i, 4) == tag) return get(12 + 16 * i + 8, 4);
        return -1;
    }
    // Where glyph g's entry in loca is, and how wide the entries are.
    qsizetype locaEntry(quint32 g, int* size) const {
        *size = get(table("head") + 50, 2) == 1 ? 4 : 2;
        return table("loca") + static_cast<qsizetype>(g) * *size;
    }
    // Glyph g's outline as loca gives it: offset into glyf and length.
    std::pair<quint32, quint32> outline(quint32 g) const {
        int size = 0;
        const qsizetype at = locaEntry(g, &size);
        const quint32 scale = size == 2 ? 2 : 1;
        return {get(at, size) * scale, (get(at + size, size) - get(at, size)) * scale};
    }
    QByteArray bytes;
};

quint32 GlyphOf(const QRawFont& raw, const QString& c) {
    const QVector<quint32> g = raw.glyphIndexesForString(c);
    return g.size() == 1 ? g[0] : 0;
}

// The font that goes into a PDF draws the glyphs it keeps, and the glyphs a
// composite is built from, exactly as the face does, with their advances;
// the glyphs not drawn are empty, and the file is a small part of the face.
TEST(PdfFontTest, TheCutDownFontDrawsWhatItKeeps) {
    const FontBytes font;
    ASSERT_FALSE(font.bytes.isEmpty());
    const QRawFont raw(font.bytes, 100);
    const PdfFontFace face(raw);
    ASSERT_TRUE(face.usable());
    ASSERT_FALSE(face.compact());
    const quint32 umlaut = GlyphOf(raw, "Ä");
    const quint32 one = GlyphOf(raw, "1");
    const quint32 z = GlyphOf(raw, "Z");
    const quint32 a = GlyphOf(raw, "A");
    // Ä is built from A and the dieresis.
    ASSERT_LT(static_cast<qint16>(font.get(font.table("glyf") + font.outline(umlaut).first, 2)), 0);
    std::vector<bool> used(static_cast<std::size_t>(face.glyphCount()), false);
    used[umlaut] = used[one] = true;
    const QByteArray program = face.fontProgram(used);
    EXPECT_LT(program.size(), font.bytes.size() / 4);
    const QRawFont cut(program, 100);
    ASSERT_TRUE(cut.isValid());
    for (const quint32 g : {umlaut, one, a}) {
        EXPECT_FALSE(cut.pathForGlyph(g).isEmpty()) << g;
        EXPECT_EQ(cut.pathForGlyph(g), raw.pathForGlyph(g)) << g;
        EXPECT_EQ(cut.advancesForGlyphIndexes({g}), raw.advancesForGlyphIndexes({g})) << g;
    }
    EXPECT_FALSE(raw.pathForGlyph(z).isEmpty());
    EXPECT_TRUE(cut.pathForGlyph(z).isEmpty());
}

// A face whose outlines do not hold together is not embedded by us (its
// reports go through the toolkit): loca beyond glyf, loca running
// backwards, a composite whose list of components runs past its outline.
TEST(PdfFontTest, AFaceWhoseOutlinesDoNotHoldTogetherIsNotEmbedded) {
    const FontBytes intact;
    ASSERT_FALSE(intact.bytes.isEmpty());
    const QRawFont whole(intact.bytes, 100);
    const quint32 a = GlyphOf(whole, "A");
    const quint32 umlaut = GlyphOf(whole, "Ä");
    int size = 0;
    const std::function<void(FontBytes&)> damages[] = {
        [&](FontBytes& f) {
            const qsizetype at = f.locaEntry(a + 1, &size);
            f.put(at, size, (1u << (8 * size)) - 1);
        },
        [&](FontBytes& f) {
            const qsizetype at = f.locaEntry(a + 1, &size);
            f.put(at, size, f.get(f.locaEntry(a, &size), size) - 1);
        },
        [&](FontBytes& f) {
            // The composite ends after its first component's glyph number.
            const qsizetype at = f.locaEntry(umlaut + 1, &size);
            f.put(at, size, f.get(f.locaEntry(umlaut, &size), size) + (size == 2 ? 7 : 14));
        },
    };
    for (std::size_t i = 0; i < std::size(damages); ++i) {
        FontBytes damaged;
        damages[i](damaged);
        const QRawFont raw(damaged.bytes, 100);
        ASSERT_TRUE(raw.isValid()) << i;
        EXPECT_FALSE(PdfFontFace(raw).usable()) << i;
    }
    EXPECT_TRUE(PdfFontFace(whole).usable());
}

// A device that takes a few kilobytes and then no more, as a disk that fills.
class FillingDevice : public QIODevice {
  public:
    explicit FillingDevice(qint64 room) : room_(room) { open(QIODevice::WriteOnly); }

  protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64 size) override {
        if (size > room_) return -1;
        room_ -= size;
        return size;
    }

  private:
    qint64 room_;
};

// A file that cannot be written whole is no PDF: no pages are counted, and
// saving says so and leaves nothing.
TEST_F(PdfFileTest, AFileThatCannotBeWrittenIsAFailure) {
    write({"Payee"}, 40);
    QBuffer whole;
    whole.open(QIODevice::WriteOnly);
    EXPECT_GT(WriteReportPdf(report, &whole, font, DefaultReportPageLayout()), 30);
    // Short of room at the start, on a page, and by the last byte.
    for (const qint64 room : {0LL, 5000LL, whole.size() - 1}) {
        FillingDevice device(room);
        EXPECT_EQ(WriteReportPdf(report, &device, font, DefaultReportPageLayout()), 0) << room;
    }

    const QString nowhere = q(dir.file("no-such-folder/report.pdf"));
    const Result saved = SaveReportPdf(report, nowhere, font, DefaultReportPageLayout());
    EXPECT_FALSE(saved);
    EXPECT_EQ(saved.message(), "Unable to save to: " + nowhere);
}

}  // namespace
}  // namespace reporttest
