// The program's own icons: every SVG that icons.qrc lists loads, is square and paints something.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QSvgRenderer>
#include <QXmlStreamReader>

namespace {

// The folder of the icon sources, given by the build; empty when it is not.
QString IconsDir() {
#ifdef TALLYWICK_ICONS_DIR
    // The build gives the folder as a string macro; fromUtf8 keeps any non-ASCII characters in the
    // path.
    return QString::fromUtf8(TALLYWICK_ICONS_DIR);
#else
    return QString();
#endif
}

struct QrcFile {
    QString prefix;
    QString name;
};

// The <file> entries of a .qrc file, each with the prefix of its <qresource>.
bool ReadQrc(const QString& path, QList<QrcFile>* files, QString* error) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = "cannot open " + path;
        return false;
    }
    QXmlStreamReader xml(&f);
    QString prefix;
    while (!xml.atEnd()) {
        // Only opening tags matter; end tags, text and the document start are passed over.
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        if (xml.name() == QLatin1String("qresource")) {
            prefix = xml.attributes().value(QLatin1String("prefix")).toString();
        } else if (xml.name() == QLatin1String("file")) {
            // readElementText reads up to the entry's end tag, and trimmed() drops the spaces and
            // line breaks around the name.
            files->append({prefix, xml.readElementText().trimmed()});
        }
    }
    // A parse error also makes atEnd() true, so the loop stops there; entries read before it stay
    // in files although false is returned.
    if (xml.hasError()) {
        *error = path + ": " + xml.errorString();
        return false;
    }
    return true;
}

class IconsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = IconsDir();
        if (dir_.isEmpty()) {
            // GTEST_SKIP leaves SetUp and the test body does not run, so a build without the
            // folder skips these tests rather than failing them.
            GTEST_SKIP() << "TALLYWICK_ICONS_DIR is not defined: the icon sources cannot be found";
        }
        QString error;
        // A fatal failure in SetUp stops the test before its body runs, so each test can rely on a
        // non-empty list.
        ASSERT_TRUE(ReadQrc(QDir(dir_).filePath("icons.qrc"), &files_, &error))
            << error.toStdString();
        ASSERT_FALSE(files_.isEmpty()) << "icons.qrc lists no files";
    }
    // Names are taken relative to the icon folder on disk, not to the resource prefix.
    QString path(const QrcFile& f) const { return QDir(dir_).filePath(f.name); }

    QString dir_;
    QList<QrcFile> files_;
};

TEST_F(IconsTest, QrcListsEverySvgOnceUnderTheIconsPrefix) {
    QSet<QString> listed;
    for (const QrcFile& f : files_) {
        EXPECT_EQ(f.prefix, "/icons") << f.name.toStdString();
        EXPECT_TRUE(f.name.endsWith(".svg")) << f.name.toStdString();
        EXPECT_TRUE(QFile::exists(path(f))) << f.name.toStdString();
        // A duplicate is reported on its second appearance; the set keeps one copy, so a third is
        // reported again.
        EXPECT_FALSE(listed.contains(f.name)) << "listed twice: " << f.name.toStdString();
        listed.insert(f.name);
    }
    // entryList only looks at the folder itself, so SVGs in subfolders are never checked against
    // the list.
    const QStringList onDisk = QDir(dir_).entryList({"*.svg"}, QDir::Files);
    for (const QString& name : onDisk)
        EXPECT_TRUE(listed.contains(name)) << "not in icons.qrc: " << name.toStdString();
}

TEST_F(IconsTest, ListsTheIconsTheProgramUses) {
    const char* const used[] = {
        "income",        "expense",      "incomeaccounts", "expenseaccounts",
        "folders",       "import",       "ratechange",     "incomereport",
        "expensereport", "profitreport", "glreport",       "backup",
        "restore",       "archive",      "dearchive",      "reindex",
        "pack",          "erase",        "help",           "logo",
        "app",
    };
    QSet<QString> listed;
    for (const QrcFile& f : files_) listed.insert(f.name);
    for (const char* name : used)
        EXPECT_TRUE(listed.contains(QString::fromLatin1(name) + ".svg")) << name;
}

TEST_F(IconsTest, EveryIconLoadsSquareAndPaintsAt48Pixels) {
    for (const QrcFile& f : files_) {
        SCOPED_TRACE(f.name.toStdString());
        QSvgRenderer svg(path(f));
        const QRectF box = svg.viewBoxF();
        // isEmpty() is true for a zero width or height, which also keeps the division below from
        // dividing by zero.
        if (!svg.isValid() || box.isEmpty()) {
            ADD_FAILURE() << "not a valid SVG with a view box";
            continue;
        }
        // A 24 by 22 box gives about 1.09 and passes; 24 by 18 gives about 1.33 and fails.
        EXPECT_NEAR(box.width() / box.height(), 1.0, 0.2) << "the view box is not square";

        // The transparent fill makes any pixel with alpha above zero one the icon drew.
        QImage image(48, 48, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        svg.render(&painter);
        // The painter must end before the pixels are read, so that all drawing has reached the
        // image.
        painter.end();
        int painted = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                // Of the 2304 pixels, more than 115 must be touched.
                if (qAlpha(image.pixel(x, y)) > 0) ++painted;
            }
        }
        // More than a stray dot: at least a twentieth of the square is drawn.
        EXPECT_GT(painted, 48 * 48 / 20);
    }
}

}  // namespace
