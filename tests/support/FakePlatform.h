// Platform services for window tests: help, dialogs, printer and the clock
// answer from the test, and modal windows run a scripted handler.
#pragma once

#include <QDialog>
#include <QFont>
#include <QMetaObject>
#include <functional>
#include <vector>

#include "platform/Platform.h"

namespace testsupport {

class FakePlatform : public PlatformServices {
  public:
    FakePlatform() { SetPlatform(this); }
    ~FakePlatform() override { SetPlatform(nullptr); }

    // Runs the window's FormShow as a real showing would, then the test's handler.
    int showModal(QDialog* dialog) override {
        modalShown.push_back(dialog->objectName());
        if (dialog->metaObject()->indexOfMethod("FormShow()") >= 0)
            QMetaObject::invokeMethod(dialog, "FormShow");
        return onModal ? onModal(dialog) : QDialog::Rejected;
    }
    void showHelpTopic(int contextNumber) override { helpTopics.push_back(contextNumber); }
    void showHelpContents() override { ++contentsShown; }
    QFont chooseFont(QWidget*, const QFont& initial, bool* accepted) override {
        ++fontAsked;
        *accepted = fontAccept;
        return fontAccept ? fontAnswer : initial;
    }
    bool hasSystemPrinter() override { return false; }
    bool pageSetup(QWidget*) override {
        ++pageSetups;
        return true;
    }
    double monotonicSeconds() override { return clock; }
    void wait(double seconds) override {
        waited += seconds;
        clock += seconds;
    }

    std::function<int(QDialog*)> onModal;
    std::vector<QString> modalShown;
    std::vector<int> helpTopics;
    int contentsShown = 0;
    QFont fontAnswer;
    bool fontAccept = true;
    int fontAsked = 0;
    int pageSetups = 0;
    double clock = 100;
    double waited = 0;
};

}  // namespace testsupport
