// The help viewer: the program's manual, one topic per help context number.
//
// The manual is a set of HTML pages bundled as resources (help/help.qrc): one
// page per context number (qrc:/help/topics/<number>.html), a contents page
// and an index page. The window shows a page in a browser, with the contents
// as a tree and the index as a filtered keyword list beside it; both lists are
// read from the contents and index pages, so the manual is their one source.
#pragma once

#include <QPointer>
#include <QUrl>
#include <QWidget>

class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTabWidget;
class QTextBrowser;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

class HelpWindow : public QWidget {
    Q_OBJECT
  public:
    static HelpWindow* instance();
    // Shows the topic of a context number (an unknown number shows the contents).
    void showTopic(int contextNumber);
    // Shows the contents and the index.
    void showContents();
    // The context number of the topic on show; 0 for the contents (and the index).
    int currentTopic() const;

    // The page of a context number; an empty URL when the manual has none.
    static QUrl topicUrl(int contextNumber);
    static QUrl contentsUrl();
    static QUrl indexUrl();
    // The context number of a page of the manual; 0 for any other page.
    static int topicOf(const QUrl& url);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Escape closes the window, as it closes the program's other windows.
    void keyPressEvent(QKeyEvent* event) override;

  private:
    explicit HelpWindow(QWidget* parent = nullptr);

    void buildContents();
    void buildIndex();
    void showUrl(const QUrl& url);
    void followLink(const QUrl& url);
    void pageChanged(const QUrl& url);
    void openContentsItem(QTreeWidgetItem* item);
    void filterIndex(const QString& text);
    void openIndexItem(QListWidgetItem* item);
    void openFirstIndexMatch();
    void bringToFront();
    void moveInto(QWidget* host);

    QTabWidget* tabs_ = nullptr;
    QTreeWidget* contents_ = nullptr;
    QLineEdit* indexFilter_ = nullptr;
    QListWidget* index_ = nullptr;
    QTextBrowser* browser_ = nullptr;
    QToolButton* back_ = nullptr;
    QToolButton* forward_ = nullptr;
    QToolButton* home_ = nullptr;
    QPushButton* close_ = nullptr;
    // The modal window the help window lives in while that window is up.
    QPointer<QWidget> host_;
    int current_ = 0;
};
