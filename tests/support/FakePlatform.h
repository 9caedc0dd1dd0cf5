// Platform services for window tests: help, dialogs, printer and the clock
// answer from the test, and modal windows run a scripted handler.
#pragma once

#include <QDialog>
#include <QFile>
#include <QFont>
#include <QMetaObject>
#include <functional>
#include <vector>

#include "gui/platform/Platform.h"

namespace testsupport {

class FakePlatform : public PlatformServices {
  public:
    FakePlatform() : replaced_(InstalledPlatform()) { SetPlatform(this); }
    ~FakePlatform() override { SetPlatform(replaced_); }
    FakePlatform(const FakePlatform&) = delete;
    FakePlatform& operator=(const FakePlatform&) = delete;

    // Runs the window's FormShow as a real showing would, then the test's handler.
    int showModal(QDialog* dialog) override {
        modalShown.push_back(dialog->objectName());
        if (dialog->metaObject()->indexOfMethod("FormShow()") >= 0)
            QMetaObject::invokeMethod(dialog, "FormShow");
        return onModal ? onModal(dialog) : QDialog::Rejected;
    }
    // The file dialog gives fileAnswer (empty: the user cancels).
    QString openFileName(QWidget*, const QString&, const QString&, const QString& filter) override {
        fileFilters.push_back(filter);
        return fileAnswer;
    }
    // The save dialog gives saveAnswer (empty: the user cancels).
    QString saveFileName(QWidget*, const QString& caption, const QString&, const QString&,
                         const QString&) override {
        saveCaptions.push_back(caption);
        return saveAnswer;
    }
    void showHelpTopic(int contextNumber) override { helpTopics.push_back(contextNumber); }
    void showHelpContents() override { ++contentsShown; }
    QFont chooseFont(QWidget*, const QFont& initial, bool* accepted) override {
        ++fontAsked;
        *accepted = fontAccept;
        return fontAccept ? fontAnswer : initial;
    }
    // The machine's printers never show through: the test says which there are.
    QList<SystemPrinter> systemPrinters() override { return printers; }
    bool printerSetup(QWidget*, const QList<SystemPrinter>& offered,
                      PrinterChoice* choice) override {
        ++pageSetups;
        setupOffered = offered;
        if (!onPrinterSetup) return true;
        return onPrinterSetup(choice);
    }
    // Keeps the job, and its file as printedFile when one is named.
    Result printPdf(const PrintJob& job) override {
        printJobs.push_back(job);
        if (!printedFile.isEmpty()) {
            QFile::remove(printedFile);
            QFile::copy(job.file, printedFile);
        }
        return printRefusal.isEmpty() ? Result::ok() : Result::failure(printRefusal);
    }
    double monotonicSeconds() override { return clock; }
    void wait(double seconds) override {
        waited += seconds;
        clock += seconds;
    }

    std::function<int(QDialog*)> onModal;
    QString fileAnswer;
    std::vector<QString> fileFilters;
    QString saveAnswer;
    std::vector<QString> saveCaptions;
    std::vector<QString> modalShown;
    std::vector<int> helpTopics;
    int contentsShown = 0;
    QFont fontAnswer;
    bool fontAccept = true;
    int fontAsked = 0;
    int pageSetups = 0;  // printer set-ups shown
    QList<SystemPrinter> printers;
    QList<SystemPrinter> setupOffered;
    // Answers the printer set-up (false: cancelled); without it, confirmed unchanged.
    std::function<bool(PrinterChoice*)> onPrinterSetup;
    std::vector<PrintJob> printJobs;
    QString printedFile;
    QString printRefusal;  // the printing system's reason for refusing a job; empty: taken
    double clock = 100;
    double waited = 0;

  private:
    PlatformServices* replaced_;
};

}  // namespace testsupport
