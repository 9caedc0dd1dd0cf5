// Seams around everything modal or outside the program: message boxes (the
// prompts of the core), common dialogs, the printer, help, the splash clock
// and the showing of modal windows. The desktop program uses the real ones;
// tests install fakes so that every window can be driven without a person.
#pragma once

#include <QDialog>
#include <QFont>
#include <QList>
#include <QPageLayout>
#include <QPageSize>
#include <QString>
#include <functional>

#include "core/Result.h"
#include "core/safety/FolderSettings.h"

class QComboBox;
class QPushButton;
class QRadioButton;
class QWidget;

// A printer of the system, as the printer set-up offers it.
struct SystemPrinter {
    QString name;  // the printing system's name of the queue
    bool isDefault = false;
    QList<QPageSize> papers;  // the paper it takes; empty when it does not say
    QPageSize defaultPaper;   // invalid when it does not say
};

// One print job: a PDF file of the report's pages for a printer.
struct PrintJob {
    QString printer;  // a SystemPrinter's name
    QString file;     // the PDF file, removed by the caller once the job is sent
    QString title;    // the job's name in the printer's queue
    QPageLayout layout;
};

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

    // The printers of the system; none when it has none (reports then go to
    // PDF files). Only this asks the system: everything else that prints
    // goes through it, so that a test decides which printers there are.
    virtual QList<SystemPrinter> systemPrinters();
    // The printer set-up dialog over printers, preset with *choice; true
    // when confirmed, *choice then holding the printer and page chosen.
    virtual bool printerSetup(QWidget* parent, const QList<SystemPrinter>& printers,
                              PrinterChoice* choice);
    // Hands the job to the printing system. Fails with the reason the
    // system gives when it does not take the job.
    virtual Result printPdf(const PrintJob& job);

    // Seconds since some fixed moment, for the splash's minimum time.
    virtual double monotonicSeconds();
    // Lets the event loop run for a while (the splash waits with it).
    virtual void wait(double seconds);
};

// The services in force; SetPlatform(nullptr) restores the real ones.
PlatformServices& Platform();
void SetPlatform(PlatformServices* services);
// The services installed in place of the real ones; null while the real ones serve.
PlatformServices* InstalledPlatform();

// ---- Printers -------------------------------------------------------------------

// What stands for the printer when the system has none: reports go to PDF files.
extern const char* const kNoPrinterName;  // "PDF file (no printer installed)"

// The printer that a choice prints on: the chosen one while the system has
// it, else the system's default, else its first; null when there is none.
const SystemPrinter* PrinterFor(const QList<SystemPrinter>& printers, const QString& name);
// The printer's name, or kNoPrinterName for none.
QString PrinterName(const SystemPrinter* printer);

// The printer set-up dialog: the printer (PrinterBox), its paper (PaperBox)
// and the orientation (Portrait, Landscape), OK (BtnOK) and Cancel
// (BtnCancel). With no printer it sets up the page of the PDF files.
class PrinterSetupDialog : public QDialog {
    Q_OBJECT
  public:
    PrinterSetupDialog(const QList<SystemPrinter>& printers, const PrinterChoice& choice,
                       QWidget* parent = nullptr);
    // What the controls say: the printer's name (empty with no printer),
    // the orientation and the paper's key.
    PrinterChoice choice() const;

    QComboBox* PrinterBox;
    QComboBox* PaperBox;
    QRadioButton* Portrait;
    QRadioButton* Landscape;
    QPushButton* BtnOK;
    QPushButton* BtnCancel;

  private:
    // The papers of the printer in PrinterBox, keeping the one chosen when it has it.
    void fillPapers(const QString& wanted);

    QList<SystemPrinter> printers_;
};
