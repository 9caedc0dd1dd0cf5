// Seams around everything modal or outside the program: message boxes (the
// prompts of the core), common dialogs, the printer, help, the splash clock
// and the showing of modal windows. The desktop program uses the real ones;
// tests install fakes so that every window can be driven without a person.
#pragma once

#include <QFont>
#include <QString>
#include <functional>

class QDialog;
class QPrinter;
class QWidget;

class PlatformServices {
  public:
    virtual ~PlatformServices() = default;

    // Shows a window modally and returns its result (QDialog::exec).
    virtual int showModal(QDialog* dialog);

    // Help: the topic of a context number (10, 300, 400, 500, ...), or the
    // contents with the index.
    virtual void showHelpTopic(int contextNumber);
    virtual void showHelpContents();

    // File dialogs; an empty name when the user cancels.
    virtual QString openFileName(QWidget* parent, const QString& caption, const QString& dir,
                                 const QString& filter);
    virtual QString saveFileName(QWidget* parent, const QString& caption, const QString& dir,
                                 const QString& filter, const QString& defaultSuffix);
    // The font dialog, preset with initial; the dialog's font comes back
    // whether it was confirmed or not (*accepted tells which).
    virtual QFont chooseFont(QWidget* parent, const QFont& initial, bool* accepted);

    // The printer of this run: the system's default one, or a PDF printer
    // when the system has none.
    virtual QPrinter* printer();
    virtual bool hasSystemPrinter();
    // The page set-up dialog; true when confirmed.
    virtual bool pageSetup(QWidget* parent);

    // Seconds since some fixed moment, for the splash's minimum time.
    virtual double monotonicSeconds();
    // Lets the event loop run for a while (the splash waits with it).
    virtual void wait(double seconds);
};

// The services in force; SetPlatform(nullptr) restores the real ones.
PlatformServices& Platform();
void SetPlatform(PlatformServices* services);
