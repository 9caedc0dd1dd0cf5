// The help window and the manual it shows: every help context number of the
// program has a real topic, every link of the manual leads somewhere, the index
// finds topics by keyword, the window stays usable over modal windows and
// closes from the keyboard, and the manual names what the windows offer.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "core/store/DataStore.h"
#include "gui/platform/HelpWindow.h"
#include "gui/reports/ReportU.h"

namespace {

// The help context numbers the program's pages and windows use, with words the
// title of their topic must hold.
struct TopicCase {
    int number;
    const char* titleWords;
};
// There are fifteen topics. The manual test also expects at least two more pages, the contents and
// the index.
const TopicCase kTopics[] = {
    {10, "Main Window"},    {500, "Income and Expenses"},
    {510, "Income"},        {520, "Payments"},
    {525, "Bank Import"},   {530, "Expenses"},
    {540, "Rate Change"},   {550, "Accounts"},
    {570, "Folders"},       {600, "Report Generation"},
    {300, "Program Setup"}, {400, "File Maintenance"},
    {430, "Archive"},       {435, "Export for Accountant"},
    {610, "Tax Return"},
};

// Finds a child of the single help window by object name. A missing child fails the current test
// but still returns null, so callers check the pointer before using it.
template <typename T>
T* Child(const char* name) {
    T* child = HelpWindow::instance()->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

// A page of the manual, parsed as the browser parses it.
struct Page {
    // Reads the page from the resource system by the URL's path prefixed with ':', so
    // qrc:/help/topics/x.html is read from :/help/topics/x.html. The base URL is set before the
    // HTML so that relative links resolve against this page. A missing file leaves doc empty and
    // exists false.
    explicit Page(const QUrl& pageUrl) : url(pageUrl) {
        QFile file(QStringLiteral(":") + url.path());
        exists = file.open(QIODevice::ReadOnly);
        doc.setBaseUrl(url);
        if (exists) doc.setHtml(QString::fromUtf8(file.readAll()));
    }
    // Every link, resolved against the page.
    std::vector<QUrl> links() const {
        std::vector<QUrl> found;
        // Walks every fragment of every block. Anchors with an empty href are skipped, and each
        // resolved link is kept once, in the order it first appears.
        for (QTextBlock block = doc.begin(); block.isValid(); block = block.next())
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextCharFormat format = it.fragment().charFormat();
                if (format.isAnchor() && !format.anchorHref().isEmpty()) {
                    const QUrl link = url.resolved(QUrl(format.anchorHref()));
                    if (std::find(found.begin(), found.end(), link) == found.end())
                        found.push_back(link);
                }
            }
        return found;
    }
    std::set<QString> anchorNames() const {
        // Collects the names that anchors define, which are the targets of "#name" links. One
        // fragment can carry several names.
        std::set<QString> names;
        for (QTextBlock block = doc.begin(); block.isValid(); block = block.next())
            for (auto it = block.begin(); !it.atEnd(); ++it)
                for (const QString& name : it.fragment().charFormat().anchorNames())
                    names.insert(name);
        return names;
    }
    qsizetype words() const {
        // Counts the words of the plain text, split on any run of whitespace; a topic must have
        // more than 150 of them.
        return doc.toPlainText()
            .split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)
            .size();
    }

    QUrl url;
    bool exists = false;
    QTextDocument doc;
};

// Every page of the manual: the topics, the contents and the index.
std::vector<QUrl> AllPages() {
    std::vector<QUrl> pages;
    // Only the .html files of the topics folder count as pages, and each becomes a qrc URL.
    const QDir dir(QStringLiteral(":/help/topics"));
    for (const QString& name : dir.entryList({QStringLiteral("*.html")}, QDir::Files))
        pages.push_back(QUrl(QStringLiteral("qrc:/help/topics/") + name));
    return pages;
}

// Tracks whether a modal window blocks a window from input.
class BlockWatch : public QObject {
  public:
    bool blocked = false;
    // Qt sends WindowBlocked when a modal window blocks this one and WindowUnblocked when the
    // block ends. The filter only records these events and never consumes them.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::WindowBlocked) blocked = true;
        if (event->type() == QEvent::WindowUnblocked) blocked = false;
        return QObject::eventFilter(watched, event);
    }
};

TEST(HelpTopics, EveryContextNumberOpensATitledTopicOfRealLength) {
    HelpWindow* help = HelpWindow::instance();
    auto* browser = Child<QTextBrowser>("helpBrowser");
    ASSERT_NE(browser, nullptr);
    for (const TopicCase& topic : kTopics) {
        SCOPED_TRACE(topic.number);
        const QUrl url = HelpWindow::topicUrl(topic.number);
        ASSERT_FALSE(url.isEmpty());
        help->showTopic(topic.number);
        EXPECT_TRUE(help->isVisible());
        EXPECT_EQ(help->windowTitle(), QStringLiteral("Tallywick Help"));
        EXPECT_EQ(help->currentTopic(), topic.number);
        EXPECT_EQ(browser->source(), url);
        EXPECT_TRUE(browser->documentTitle().contains(QLatin1String(topic.titleWords)))
            << browser->documentTitle().toStdString();

        const Page page(url);
        ASSERT_TRUE(page.exists);
        EXPECT_GT(page.words(), 150);
        // topicOf must map the URL back to the same number.
        EXPECT_EQ(HelpWindow::topicOf(url), topic.number);
    }
}

TEST(HelpTopics, UnknownNumbersAndTheContentsShowTheContentsPage) {
    HelpWindow* help = HelpWindow::instance();
    auto* browser = Child<QTextBrowser>("helpBrowser");
    ASSERT_NE(browser, nullptr);
    // 501 lies between the known topics 500 and 510, so it also shows that numbers are not rounded
    // to the nearest topic. Showing 400 first each time proves the contents page is a real switch,
    // not a page left over from before.
    for (const int unknown : {0, -1, 7, 501, 9999}) {
        SCOPED_TRACE(unknown);
        help->showTopic(400);
        ASSERT_EQ(help->currentTopic(), 400);
        help->showTopic(unknown);
        EXPECT_EQ(help->currentTopic(), 0);
        EXPECT_EQ(browser->source(), HelpWindow::contentsUrl());
        EXPECT_TRUE(help->isVisible());
    }
    help->showTopic(570);
    help->showContents();
    EXPECT_EQ(help->currentTopic(), 0);
    EXPECT_EQ(browser->source(), HelpWindow::contentsUrl());
    EXPECT_FALSE(browser->documentTitle().isEmpty());
    auto* tabs = Child<QTabWidget>("helpTabs");
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->count(), 2);
    // The '&' mnemonic markers are removed before comparing the tab titles.
    EXPECT_EQ(tabs->tabText(0).remove(QLatin1Char('&')), QStringLiteral("Contents"));
    EXPECT_EQ(tabs->tabText(1).remove(QLatin1Char('&')), QStringLiteral("Index"));
}

TEST(HelpManual, EveryLinkOfEveryPageLeadsToAPageAndAnchorOfTheManual) {
    const std::vector<QUrl> pages = AllPages();
    ASSERT_GE(pages.size(), std::size(kTopics) + 2);
    HelpWindow* help = HelpWindow::instance();
    auto* browser = Child<QTextBrowser>("helpBrowser");
    ASSERT_NE(browser, nullptr);
    std::map<QUrl, std::set<QString>> anchorsOfPage;
    // Every page's anchors are gathered before any link is checked, so links to later pages can be
    // checked too.
    for (const QUrl& pageUrl : pages) anchorsOfPage[pageUrl] = Page(pageUrl).anchorNames();
    for (const QUrl& pageUrl : pages) {
        const Page page(pageUrl);
        const std::vector<QUrl> links = page.links();
        EXPECT_FALSE(links.empty()) << pageUrl.toString().toStdString();
        browser->setSource(pageUrl);
        for (const QUrl& link : links) {
            SCOPED_TRACE(pageUrl.toString().toStdString() + " -> " + link.toString().toStdString());
            EXPECT_EQ(link.scheme(), QStringLiteral("qrc"));
            // The link without its fragment is the key, so "510.html#tax" finds the page for topic
            // 510, and the fragment is then checked against that page's anchors.
            const auto target = anchorsOfPage.find(link.adjusted(QUrl::RemoveFragment));
            EXPECT_NE(target, anchorsOfPage.end());
            if (target == anchorsOfPage.end()) continue;
            if (link.hasFragment()) EXPECT_EQ(target->second.count(link.fragment()), 1u);

            // Followed inside the window, the link shows its page there.
            emit browser->anchorClicked(link);
            EXPECT_EQ(browser->source(), link);
            EXPECT_EQ(help->currentTopic(), HelpWindow::topicOf(link));
        }
    }
}

TEST(HelpManual, ContentsListsEveryTopicAndOpensIt) {
    HelpWindow* help = HelpWindow::instance();
    auto* contents = Child<QTreeWidget>("helpContents");
    ASSERT_NE(contents, nullptr);
    std::set<int> listed;
    for (QTreeWidgetItemIterator it(contents); *it; ++it)
        listed.insert(HelpWindow::topicOf((*it)->data(0, Qt::UserRole).toUrl()));
    for (const TopicCase& topic : kTopics) {
        SCOPED_TRACE(topic.number);
        EXPECT_EQ(listed.count(topic.number), 1u);
        help->showContents();
        for (QTreeWidgetItemIterator it(contents); *it; ++it)
            if ((*it)->data(0, Qt::UserRole).toUrl() == HelpWindow::topicUrl(topic.number)) {
                // Emitting itemClicked stands for a click on that entry, which must open the topic
                // and make the entry current.
                emit contents->itemClicked(*it, 0);
                break;
            }
        EXPECT_EQ(help->currentTopic(), topic.number);
        ASSERT_NE(contents->currentItem(), nullptr);
        EXPECT_EQ(contents->currentItem()->data(0, Qt::UserRole).toUrl(),
                  HelpWindow::topicUrl(topic.number));
    }
}

TEST(HelpIndex, TheFilterFindsTopicsByKeyword) {
    struct Case {
        const char* typed;
        int topic;
    };
    const Case cases[] = {
        {"backup", 400},         {"BACKUP", 400},  {"gst summary", 600}, {"rate change", 540},
        {"Default Folder", 500}, {"archive", 430}, {"gstpmt", 520},      {"tax string", 300},
        {"merging", 550},        {"cheque", 530},  {"Add another", 510}, {"folders", 570},
        {"lodged return", 610},
    };
    HelpWindow* help = HelpWindow::instance();
    auto* filter = Child<QLineEdit>("helpIndexFilter");
    auto* index = Child<QListWidget>("helpIndex");
    ASSERT_NE(filter, nullptr);
    ASSERT_NE(index, nullptr);
    ASSERT_GT(index->count(), 50);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        help->showContents();
        // Matching ignores case, so "BACKUP" finds the same entries as "backup", and phrases of
        // several words match as a whole.
        filter->setText(QString::fromUtf8(c.typed));
        int shown = 0;
        for (int row = 0; row < index->count(); ++row)
            if (!index->item(row)->isHidden()) {
                ++shown;
                EXPECT_TRUE(index->item(row)->text().contains(filter->text(), Qt::CaseInsensitive));
            }
        EXPECT_GT(shown, 0);
        // Each keyword must hide some entries but not all of them.
        EXPECT_LT(shown, index->count());
        // Enter opens the topic of the first visible entry, which must be the expected one.
        emit filter->returnPressed();
        EXPECT_EQ(help->currentTopic(), c.topic);
    }

    // Nothing matches: nothing is shown and Enter stays on the page.
    help->showTopic(10);
    filter->setText(QStringLiteral("no such keyword"));
    // Nothing matches, so every entry is hidden; Enter then has nothing to open, and topic 10
    // stays shown.
    for (int row = 0; row < index->count(); ++row) EXPECT_TRUE(index->item(row)->isHidden());
    emit filter->returnPressed();
    EXPECT_EQ(help->currentTopic(), 10);
    filter->clear();
    // Clearing the filter shows every entry again.
    for (int row = 0; row < index->count(); ++row) EXPECT_FALSE(index->item(row)->isHidden());
}

TEST(HelpWindowNavigation, BackForwardAndContentsButtons) {
    HelpWindow* help = HelpWindow::instance();
    auto* browser = Child<QTextBrowser>("helpBrowser");
    auto* back = Child<QToolButton>("helpBack");
    auto* forward = Child<QToolButton>("helpForward");
    auto* home = Child<QToolButton>("helpHome");
    ASSERT_TRUE(browser && back && forward && home);
    help->showTopic(500);
    // The relative link is resolved against topic 500's page, and its fragment is kept.
    emit browser->anchorClicked(QUrl(QStringLiteral("510.html#tax")));
    EXPECT_EQ(help->currentTopic(), 510);
    EXPECT_EQ(browser->source().fragment(), QStringLiteral("tax"));
    ASSERT_TRUE(back->isEnabled());
    back->click();
    EXPECT_EQ(help->currentTopic(), 500);
    ASSERT_TRUE(forward->isEnabled());
    forward->click();
    EXPECT_EQ(help->currentTopic(), 510);
    home->click();
    EXPECT_EQ(help->currentTopic(), 0);
    EXPECT_EQ(browser->source(), HelpWindow::contentsUrl());
}

TEST(HelpWindowModality, StaysUsableOverAModalWindowAndOutlivesIt) {
    HelpWindow* help = HelpWindow::instance();
    // The window is hidden first, so showTopic has to show it again while the modal dialog is
    // active.
    help->hide();
    BlockWatch watch;
    help->installEventFilter(&watch);

    QDialog editor;
    editor.setWindowModality(Qt::ApplicationModal);
    editor.show();
    ASSERT_EQ(QApplication::activeModalWidget(), &editor);
    help->showTopic(510);
    QApplication::processEvents();
    EXPECT_TRUE(help->isVisible());
    EXPECT_TRUE(help->isWindow());
    EXPECT_FALSE(watch.blocked);
    EXPECT_EQ(help->currentTopic(), 510);

    editor.hide();
    QApplication::processEvents();
    EXPECT_TRUE(help->isVisible());
    // The help window has no parent, so it stays open and usable after the dialog is hidden.
    EXPECT_EQ(help->parentWidget(), nullptr);
    EXPECT_FALSE(watch.blocked);
    EXPECT_EQ(help->currentTopic(), 510);
    help->removeEventFilter(&watch);
}

TEST(HelpWindowClosing, EscapeAndTheCloseButtonCloseIt) {
    HelpWindow* help = HelpWindow::instance();
    auto* close = Child<QPushButton>("helpClose");
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->text(), QStringLiteral("Close"));
    // Escape wherever the focus is: the page, the contents, the index's filter.
    for (const char* name : {"helpBrowser", "helpContents", "helpIndex", "helpIndexFilter"}) {
        SCOPED_TRACE(name);
        help->showTopic(600);
        ASSERT_TRUE(help->isVisible());
        QWidget* where = Child<QWidget>(name);
        ASSERT_NE(where, nullptr);
        // F5 is sent first to show that only Escape closes the window, whichever widget has the
        // focus.
        QKeyEvent other(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);
        QApplication::sendEvent(where, &other);
        EXPECT_TRUE(help->isVisible());
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(where, &escape);
        EXPECT_FALSE(help->isVisible());
    }
    help->showTopic(600);
    close->click();
    EXPECT_FALSE(help->isVisible());
    // Help asked for again shows the window again.
    help->showTopic(0);
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(help->currentTopic(), 0);
}

TEST(HelpTopics, TheReportTopicNamesEveryExportOfTheViewer) {
    DataStore books;
    TReportF viewer(books);
    // simplified() collapses whitespace, so names split across lines in the HTML still match.
    const QString topic = Page(HelpWindow::topicUrl(600)).doc.toPlainText().simplified();
    const QList<QAction*> exports = viewer.mExport->actions();
    ASSERT_GE(exports.size(), 3);
    for (const QAction* a : exports) {
        // The '&' mnemonics and the ellipsis character U+2026 are stripped, so the manual has to
        // contain only the plain name of each export.
        const QString name = a->text().remove(QLatin1Char('&')).remove(QChar(0x2026));
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(topic.contains(name)) << "Export " << name.toStdString();
    }
    EXPECT_TRUE(topic.contains(viewer.mPrint->text()));
}

}  // namespace
