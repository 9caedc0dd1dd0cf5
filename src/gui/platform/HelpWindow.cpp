/*
 * Shows the manual's HTML pages, which are bundled as Qt resources, in a text browser beside a tab
 * widget. The tab widget holds a contents tree and a filterable index list, and both are built
 * from the list links of the contents and index pages. instance() creates one window on demand.
 * showTopic() and showContents() load a page through showUrl() and then bring the window forward.
 * The browser does not open links on its own: followLink() decides where each click goes, and the
 * browser's sourceChanged signal drives pageChanged(), which keeps current_ and the tree's
 * selection in step. While a modal window is up, bringToFront() reparents the help window into it,
 * and an event filter on that host moves it out again when the host hides.
 */
#include "gui/platform/HelpWindow.h"

#include <QApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextList>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>
#include <vector>

// The manual is compiled into the GUI library, a static one: registering its
// resources by name keeps the linker from dropping them.
static void RegisterHelpResources() {
    // The lambda initialising the function-local static runs once, on the first call from
    // topicUrl() or the constructor; later calls only read the flag.
    static const bool registered = [] {
        Q_INIT_RESOURCE(help);
        return true;
    }();
    (void)registered;
}

namespace {

const char* const kTopicsPath = "/help/topics/";
// Item data role holding the QUrl of each contents and index entry.
const int kUrlRole = Qt::UserRole;

// A link of a list item of a page: the contents and the index are lists of links.
struct ListLink {
    QString text;
    QUrl url;
    int depth = 0;  // 1 for a top-level item, 2 for one nested in it, ...
};

// PageUrl("42.html") gives qrc:/help/topics/42.html.
QUrl PageUrl(const QString& fileName) {
    return QUrl(QStringLiteral("qrc:") + QLatin1String(kTopicsPath) + fileName);
}

// Turns qrc:/help/topics/42.html into ":/help/topics/42.html", the path form QFile opens for
// resources.
QString ResourcePath(const QUrl& url) {
    return QStringLiteral(":") + url.path();
}

// The first link of every list item of a page of the manual, in page order.
std::vector<ListLink> ListLinks(const QUrl& page) {
    std::vector<ListLink> links;
    QFile file(ResourcePath(page));
    // A page that cannot be read yields no links, so the tree or index built from it stays empty.
    if (!file.open(QIODevice::ReadOnly)) return links;
    QTextDocument doc;
    doc.setBaseUrl(page);
    doc.setHtml(QString::fromUtf8(file.readAll()));
    // Each list item is a block of its own; blocks outside any list are skipped.
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        const QTextList* list = block.textList();
        if (!list) continue;
        ListLink link;
        // Unlinked text before the first anchor is skipped. Fragments that resolve to the same URL
        // are joined, as when part of a link's text is bold. Unlinked text, or a link elsewhere,
        // ends the first link.
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            const QString href = format.isAnchor() ? format.anchorHref() : QString();
            if (href.isEmpty()) {
                if (!link.text.isEmpty()) break;  // the first link has ended
                continue;
            }
            const QUrl url = page.resolved(QUrl(href));
            if (!link.text.isEmpty() && url != link.url) break;
            link.url = url;
            link.text += fragment.text();
        }
        // Whitespace is collapsed, and an item with no link text is dropped.
        link.text = link.text.simplified();
        if (link.text.isEmpty()) continue;
        link.depth = list->format().indent();
        links.push_back(link);
    }
    return links;
}

QUrl WithoutFragment(const QUrl& url) {
    return url.adjusted(QUrl::RemoveFragment);
}

}  // namespace

// QPointer goes null if the window is destroyed, for instance together with a host it was moved
// into, so the next call builds a fresh one. The window is made without a parent.
HelpWindow* HelpWindow::instance() {
    static QPointer<HelpWindow> window;
    if (!window) window = new HelpWindow;
    return window;
}

// Zero and negative numbers give an empty URL. Otherwise the URL is returned only when the
// resource file exists, e.g. 42 gives qrc:/help/topics/42.html when that page is bundled.
QUrl HelpWindow::topicUrl(int contextNumber) {
    if (contextNumber <= 0) return QUrl();
    RegisterHelpResources();
    const QUrl url = PageUrl(QString::number(contextNumber) + QStringLiteral(".html"));
    return QFile::exists(ResourcePath(url)) ? url : QUrl();
}

QUrl HelpWindow::contentsUrl() {
    return PageUrl(QStringLiteral("contents.html"));
}

QUrl HelpWindow::indexUrl() {
    return PageUrl(QStringLiteral("index.html"));
}

// Only the path is matched, so a fragment does not matter. The number needs no leading zero:
// qrc:/help/topics/42.html#totals gives 42, while contents.html or 042.html gives 0.
int HelpWindow::topicOf(const QUrl& url) {
    if (url.scheme() != QLatin1String("qrc")) return 0;
    static const QRegularExpression topicPath(
        QStringLiteral("^/help/topics/([1-9][0-9]*)\\.html$"));
    const QRegularExpressionMatch match = topicPath.match(url.path());
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

HelpWindow::HelpWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    // Resources are registered before buildContents() and buildIndex() read the pages.
    RegisterHelpResources();
    setObjectName(QStringLiteral("helpWindow"));
    setWindowTitle(tr("Tallywick Help"));
    setWindowModality(Qt::NonModal);
    resize(920, 660);

    back_ = new QToolButton(this);
    back_->setObjectName(QStringLiteral("helpBack"));
    back_->setText(tr("Back"));
    back_->setIcon(style()->standardIcon(QStyle::SP_ArrowBack));
    back_->setShortcut(QKeySequence::Back);
    back_->setToolTip(tr("Back to the page you saw before"));
    forward_ = new QToolButton(this);
    forward_->setObjectName(QStringLiteral("helpForward"));
    forward_->setText(tr("Forward"));
    forward_->setIcon(style()->standardIcon(QStyle::SP_ArrowForward));
    forward_->setShortcut(QKeySequence::Forward);
    forward_->setToolTip(tr("Forward again"));
    home_ = new QToolButton(this);
    home_->setObjectName(QStringLiteral("helpHome"));
    home_->setText(tr("Contents"));
    home_->setIcon(style()->standardIcon(QStyle::SP_DirHomeIcon));
    home_->setToolTip(tr("The contents of the manual"));
    for (QToolButton* button : {back_, forward_, home_})
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Both start disabled; the browser's backwardAvailable and forwardAvailable signals enable
    // them once there is history.
    back_->setEnabled(false);
    forward_->setEnabled(false);

    contents_ = new QTreeWidget(this);
    contents_->setObjectName(QStringLiteral("helpContents"));
    contents_->setHeaderHidden(true);
    contents_->setColumnCount(1);

    auto* indexPage = new QWidget(this);
    auto* indexLabel = new QLabel(tr("&Type the word you are looking for:"), indexPage);
    indexFilter_ = new QLineEdit(indexPage);
    indexFilter_->setObjectName(QStringLiteral("helpIndexFilter"));
    indexFilter_->setPlaceholderText(tr("for example: backup"));
    indexFilter_->setClearButtonEnabled(true);
    indexLabel->setBuddy(indexFilter_);
    index_ = new QListWidget(indexPage);
    index_->setObjectName(QStringLiteral("helpIndex"));
    auto* indexLayout = new QVBoxLayout(indexPage);
    indexLayout->setContentsMargins(4, 4, 4, 4);
    indexLayout->addWidget(indexLabel);
    indexLayout->addWidget(indexFilter_);
    indexLayout->addWidget(index_, 1);

    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("helpTabs"));
    tabs_->addTab(contents_, tr("Contents"));
    tabs_->addTab(indexPage, tr("Index"));

    browser_ = new QTextBrowser(this);
    browser_->setObjectName(QStringLiteral("helpBrowser"));
    // Links are followed here, inside the manual, never by the system's browser.
    browser_->setOpenLinks(false);
    browser_->setOpenExternalLinks(false);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("helpSplitter"));
    splitter->addWidget(tabs_);
    splitter->addWidget(browser_);
    // The tabs keep their width when the window grows; the browser takes the extra space.
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({260, 660});

    close_ = new QPushButton(tr("Close"), this);
    close_->setObjectName(QStringLiteral("helpClose"));
    close_->setToolTip(tr("Close the help window (Esc)"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(back_);
    buttons->addWidget(forward_);
    buttons->addWidget(home_);
    buttons->addStretch(1);
    auto* foot = new QHBoxLayout;
    foot->addStretch(1);
    foot->addWidget(close_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(splitter, 1);
    layout->addLayout(foot);

    connect(back_, &QToolButton::clicked, browser_, &QTextBrowser::backward);
    connect(forward_, &QToolButton::clicked, browser_, &QTextBrowser::forward);
    connect(home_, &QToolButton::clicked, this, &HelpWindow::showContents);
    connect(close_, &QPushButton::clicked, this, &QWidget::close);
    // These connections keep the arrow buttons in step with the browser's history.
    connect(browser_, &QTextBrowser::backwardAvailable, back_, &QToolButton::setEnabled);
    connect(browser_, &QTextBrowser::forwardAvailable, forward_, &QToolButton::setEnabled);
    connect(browser_, &QTextBrowser::anchorClicked, this, &HelpWindow::followLink);
    // sourceChanged fires for every page shown, including back and forward, so pageChanged() sees
    // each one.
    connect(browser_, &QTextBrowser::sourceChanged, this, &HelpWindow::pageChanged);
    connect(contents_, &QTreeWidget::itemClicked, this, &HelpWindow::openContentsItem);
    connect(contents_, &QTreeWidget::itemActivated, this, &HelpWindow::openContentsItem);
    // Moving through the tree with the arrow keys opens pages too. pageChanged() blocks the tree's
    // signals while it sets the current item, so this does not loop.
    connect(contents_, &QTreeWidget::currentItemChanged, this, &HelpWindow::openContentsItem);
    connect(indexFilter_, &QLineEdit::textChanged, this, &HelpWindow::filterIndex);
    connect(indexFilter_, &QLineEdit::returnPressed, this, &HelpWindow::openFirstIndexMatch);
    connect(index_, &QListWidget::itemClicked, this, &HelpWindow::openIndexItem);
    connect(index_, &QListWidget::itemActivated, this, &HelpWindow::openIndexItem);

    // The lists are filled before the first page is shown, so the first pageChanged() can find its
    // contents entry.
    buildContents();
    buildIndex();
    showUrl(contentsUrl());
}

void HelpWindow::buildContents() {
    contents_->clear();
    // parents[k] is the last item made at depth k + 1.
    std::vector<QTreeWidgetItem*> parents;  // the open item of each depth
    for (const ListLink& link : ListLinks(contentsUrl())) {
        const size_t depth = static_cast<size_t>(link.depth > 1 ? link.depth : 1);
        // Keeps at most depth - 1 entries, so back() is the parent, and the vector never grows
        // here. Depths 1, 2, 2, 1 give A at the root, B and C under A, then D at the root. A jump
        // from 1 to 3 nests under the deepest open item.
        parents.resize(depth - 1 < parents.size() ? depth - 1 : parents.size());
        auto* item =
            parents.empty() ? new QTreeWidgetItem(contents_) : new QTreeWidgetItem(parents.back());
        item->setText(0, link.text);
        item->setData(0, kUrlRole, link.url);
        item->setToolTip(0, link.text);
        parents.push_back(item);
    }
    contents_->expandAll();
}

void HelpWindow::buildIndex() {
    index_->clear();
    for (const ListLink& link : ListLinks(indexUrl())) {
        auto* item = new QListWidgetItem(link.text, index_);
        item->setData(kUrlRole, link.url);
    }
}

void HelpWindow::showTopic(int contextNumber) {
    const QUrl url = topicUrl(contextNumber);
    // An unknown or unbundled number falls back to the contents page.
    showUrl(url.isEmpty() ? contentsUrl() : url);
    bringToFront();
}

void HelpWindow::showContents() {
    showUrl(contentsUrl());
    bringToFront();
}

int HelpWindow::currentTopic() const {
    return current_;
}

void HelpWindow::showUrl(const QUrl& url) {
    // Nothing is done when that URL is already on show.
    if (browser_->source() == url) return;
    browser_->setSource(url, QTextDocument::HtmlResource);
}

void HelpWindow::followLink(const QUrl& url) {
    // Relative links resolve against the page on show. A qrc target is shown only if its resource
    // exists, so a link to a missing page does nothing.
    const QUrl target = browser_->source().resolved(url);
    if (target.scheme() == QLatin1String("qrc")) {
        if (QFile::exists(ResourcePath(target))) showUrl(target);
        return;
    }
    // The manual links only to itself; anything else belongs to the desktop.
    const QString scheme = target.scheme();
    // Other schemes, such as file, are ignored.
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
        scheme == QLatin1String("mailto"))
        QDesktopServices::openUrl(target);
}

void HelpWindow::pageChanged(const QUrl& url) {
    // topicOf() gives 0 for the contents and index pages, so currentTopic() does too.
    current_ = topicOf(url);
    // Mark the page in the contents: its own entry, else the entry of its page.
    QTreeWidgetItem* match = nullptr;
    QTreeWidgetItem* pageMatch = nullptr;
    // The loop stops at the first entry equal to the whole URL. Otherwise it remembers the first
    // entry equal to the URL without its fragment: for 12.html#totals, an entry for 12.html#totals
    // wins, else the first one for 12.html.
    for (QTreeWidgetItemIterator it(contents_); *it && !match; ++it) {
        const QUrl itemUrl = (*it)->data(0, kUrlRole).toUrl();
        if (itemUrl == url)
            match = *it;
        else if (!pageMatch && itemUrl == WithoutFragment(url))
            pageMatch = *it;
    }
    // Without the blocker, setCurrentItem() would emit currentItemChanged and call
    // openContentsItem() for the page just shown.
    const QSignalBlocker blocker(contents_);
    contents_->setCurrentItem(match ? match : pageMatch);
    // With no matching entry, setCurrentItem(nullptr) leaves nothing current, and the selection is
    // cleared as well.
    if (!match && !pageMatch) contents_->clearSelection();
}

void HelpWindow::openContentsItem(QTreeWidgetItem* item) {
    if (item) showUrl(item->data(0, kUrlRole).toUrl());
}

void HelpWindow::filterIndex(const QString& text) {
    // Matching is a case-insensitive substring test after collapsing whitespace; an empty filter
    // shows every entry.
    const QString wanted = text.simplified();
    QListWidgetItem* first = nullptr;
    for (int row = 0; row < index_->count(); ++row) {
        QListWidgetItem* item = index_->item(row);
        const bool shown = wanted.isEmpty() || item->text().contains(wanted, Qt::CaseInsensitive);
        item->setHidden(!shown);
        if (shown && !first) first = item;
    }
    // The first visible match becomes current so that Return opens it. With an empty filter, the
    // current item is left as it was.
    if (first && !wanted.isEmpty()) {
        index_->setCurrentItem(first);
        index_->scrollToItem(first);
    }
}

void HelpWindow::openIndexItem(QListWidgetItem* item) {
    // Hidden entries are ignored, because the current item may be one the filter has hidden.
    if (item && !item->isHidden()) showUrl(item->data(kUrlRole).toUrl());
}

void HelpWindow::openFirstIndexMatch() {
    // The current item is used if it is visible, else the first visible row. With none,
    // openIndexItem(nullptr) does nothing.
    QListWidgetItem* item = index_->currentItem();
    if (!item || item->isHidden()) {
        item = nullptr;
        for (int row = 0; row < index_->count() && !item; ++row)
            if (!index_->item(row)->isHidden()) item = index_->item(row);
    }
    openIndexItem(item);
}

void HelpWindow::bringToFront() {
    // A modal window blocks every window that is not its own. Help is asked for
    // from modal windows (the editors), so while one is up the help window
    // lives inside it, and it moves out again when that window closes.
    QWidget* modal = QApplication::activeModalWidget();
    // The window moves into the active modal window unless that window is already its host, is the
    // help window itself, or lies inside it (a dialog opened from help). With no modal window up,
    // a hosted window becomes top-level again.
    if (modal && modal != host_ && modal != this && !isAncestorOf(modal)) moveInto(modal);
    if (!modal && host_) moveInto(nullptr);
    // Clears only the minimized flag, keeping any maximized or full-screen state.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

// setParent() hides the widget and can move it, so the geometry and the visibility are saved first
// and put back after. Qt::Window keeps it a separate window inside the new parent.
void HelpWindow::moveInto(QWidget* host) {
    if (host_) host_->removeEventFilter(this);
    const QRect frame = geometry();
    const bool wasVisible = isVisible();
    setParent(host, windowFlags() | Qt::Window);
    setGeometry(frame);
    host_ = host;
    if (host_) host_->installEventFilter(this);
    if (wasVisible) show();
}

void HelpWindow::keyPressEvent(QKeyEvent* event) {
    // Only Escape without modifiers closes; other keys go to QWidget.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool HelpWindow::eventFilter(QObject* watched, QEvent* event) {
    // The host hides: move out before its child windows go with it, into the
    // modal window below it if there is one.
    if (watched == host_.data() && event->type() == QEvent::Hide && host_->isHidden()) {
        QWidget* modal = QApplication::activeModalWidget();
        // While the host is hiding, it may still be the active modal widget; in that case the
        // window goes back to top level.
        moveInto(modal && modal != host_ ? modal : nullptr);
    }
    return QWidget::eventFilter(watched, event);
}
