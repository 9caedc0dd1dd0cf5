// The help viewer: the program's manual, one topic per help context number.
#pragma once

#include <QWidget>

class HelpWindow : public QWidget {
    Q_OBJECT
public:
    static HelpWindow* instance();
    // Shows the topic of a context number (an unknown number shows the contents).
    void showTopic(int contextNumber);
    // Shows the contents and the index.
    void showContents();
    // The context number of the topic on show; 0 for the contents.
    int currentTopic() const;

private:
    explicit HelpWindow(QWidget* parent = nullptr);
    int current_ = 0;
};
