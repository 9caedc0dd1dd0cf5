/*
 * Provides the platform services through a replaceable global: Platform() returns either an
 * installed PlatformServices or the built-in one. The built-in methods wrap Qt's dialogs, the help
 * window, the printer list, a monotonic clock and a timed wait. Printing a PDF goes straight to
 * the printing system's library, which is loaded at run time. PrinterFor and PrinterName pick a
 * printer from the list, with fallbacks. PrinterSetupDialog lets the user choose the printer,
 * paper and orientation, and refills the paper list whenever the printer changes.
 */
#include "gui/platform/Platform.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QFontDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLibrary>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>
#include <vector>

#include "gui/platform/HelpWindow.h"
#include "gui/platform/TaskWindows.h"

namespace {

// g_current points either at g_real or at an installed replacement, and is never null.
PlatformServices g_real;
PlatformServices* g_current = &g_real;

}  // namespace

PlatformServices& Platform() {
    return *g_current;
}
void SetPlatform(PlatformServices* services) {
    // Passing nullptr restores the built-in services.
    g_current = services ? services : &g_real;
}
PlatformServices* InstalledPlatform() {
    // Returns nullptr while the built-in services are in use, so a caller can tell whether a
    // replacement is installed.
    return g_current == &g_real ? nullptr : g_current;
}

int PlatformServices::showModal(QDialog* dialog) {
    // The dialog is placed before it opens, and its place is remembered after it closes, whatever
    // the result.
    PlaceTaskWindow(dialog);
    const int result = dialog->exec();
    RememberPlace(dialog);
    return result;
}

void PlatformServices::showHelpTopic(int contextNumber) {
    HelpWindow::instance()->showTopic(contextNumber);
}

void PlatformServices::showHelpContents() {
    HelpWindow::instance()->showContents();
}

QString PlatformServices::openFileName(QWidget* parent, const QString& caption, const QString& dir,
                                       const QString& filter) {
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

QString PlatformServices::saveFileName(QWidget* parent, const QString& caption, const QString& dir,
                                       const QString& filter, const QString& defaultSuffix) {
    QFileDialog dialog(parent, caption, dir, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(defaultSuffix);
    // A cancelled dialog, or one with no selected file, gives an empty string; a typed name
    // without a suffix gets defaultSuffix from QFileDialog.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
    return dialog.selectedFiles().first();
}

QFont PlatformServices::chooseFont(QWidget* parent, const QFont& initial, bool* accepted) {
    QFontDialog dialog(initial, parent);
    *accepted = dialog.exec() == QDialog::Accepted;
    // On cancel, the font the dialog showed when it closed is returned; *accepted tells the caller
    // which case applies.
    return *accepted ? dialog.selectedFont() : dialog.currentFont();
}

QList<SystemPrinter> PlatformServices::systemPrinters() {
    QList<SystemPrinter> printers;
    for (const QPrinterInfo& info : QPrinterInfo::availablePrinters()) {
        SystemPrinter p;
        p.name = info.printerName();
        p.isDefault = info.isDefault();
        p.papers = info.supportedPageSizes();
        p.defaultPaper = info.defaultPageSize();
        printers << p;
    }
    return printers;
}

bool PlatformServices::printerSetup(QWidget* parent, const QList<SystemPrinter>& printers,
                                    PrinterChoice* choice) {
    // choice is both the preselection and the answer; it is overwritten only when the dialog is
    // accepted.
    PrinterSetupDialog dialog(printers, *choice, parent);
    if (dialog.exec() != QDialog::Accepted) return false;
    *choice = dialog.choice();
    return true;
}

namespace {

// The printing system's library, which Qt's printing loads as well. It is
// asked for by name, so that building needs none of its headers, and so
// that the system's answer to a job reaches the user: Qt's own printer
// drops it.
struct CupsOption {
    char* name;
    char* value;
};
using CupsPrintFile = int (*)(const char* printer, const char* file, const char* title,
                              int optionCount, CupsOption* options);
using CupsLastErrorString = const char* (*)();

}  // namespace

Result PlatformServices::printPdf(const PrintJob& job) {
    // Static, so the library is looked up once, by name with major version 2, and reused by every
    // later job.
    static QLibrary cups(QStringLiteral("cups"), 2);
    const auto printFile = reinterpret_cast<CupsPrintFile>(cups.resolve("cupsPrintFile"));
    const auto lastError =
        reinterpret_cast<CupsLastErrorString>(cups.resolve("cupsLastErrorString"));
    if (printFile == nullptr || lastError == nullptr)
        return Result::failure(QStringLiteral("The printing system cannot be reached."));
    // The pages are already laid out in their orientation: the printer is
    // told the paper only.
    QByteArray mediaName("media");
    // The page size key (for example "A4") becomes the value of the "media" option, and an empty
    // key sends no option. The option pointers point into mediaName and media, which stay alive
    // until printFile returns.
    QByteArray media = job.layout.pageSize().key().toUtf8();
    std::vector<CupsOption> options;
    if (!media.isEmpty()) options.push_back({mediaName.data(), media.data()});
    // A name with an instance ("Office/draft") prints on the instance's queue.
    const QByteArray queue = job.printer.section(QLatin1Char('/'), 0, 0).toLocal8Bit();
    const int id = printFile(queue.constData(), QFile::encodeName(job.file).constData(),
                             job.title.toUtf8().constData(), static_cast<int>(options.size()),
                             options.empty() ? nullptr : options.data());
    // cupsPrintFile returns a positive job id on success; any other value means failure, and the
    // library's last error gives the reason.
    if (id > 0) return Result::ok();
    const QString why = QString::fromUtf8(lastError()).trimmed();
    return Result::failure(why.isEmpty() ? QStringLiteral("The printing system gave no reason.")
                                         : why);
}

double PlatformServices::monotonicSeconds() {
    // The timer starts on the first call, so the first reading is near zero and later readings
    // count from that moment.
    static QElapsedTimer timer;
    if (!timer.isValid()) timer.start();
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

void PlatformServices::wait(double seconds) {
    if (seconds <= 0) return;
    QEventLoop loop;
    // A nested event loop keeps events flowing during the wait. For example, 1.5 seconds becomes a
    // 1500 ms single shot; fractions of a millisecond are truncated, so 0.0004 seconds ends on the
    // loop's first pass.
    QTimer::singleShot(static_cast<int>(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
}

// ---- Printers -------------------------------------------------------------------

const char* const kNoPrinterName = "PDF file (no printer installed)";

const SystemPrinter* PrinterFor(const QList<SystemPrinter>& printers, const QString& name) {
    // An exact name match wins. Failing that, the first default printer is used, then the first
    // printer; nullptr comes back only for an empty list. An empty name matches no printer.
    const SystemPrinter* fallback = nullptr;
    for (const SystemPrinter& p : printers) {
        if (!name.isEmpty() && p.name == name) return &p;
        if (p.isDefault && fallback == nullptr) fallback = &p;
    }
    if (fallback == nullptr && !printers.isEmpty()) fallback = &printers.first();
    return fallback;
}

QString PrinterName(const SystemPrinter* printer) {
    // A null printer, which means there are no printers, is shown under the PDF placeholder name.
    return printer != nullptr ? printer->name : QString::fromLatin1(kNoPrinterName);
}

namespace {

// The papers offered for PDF files, and for a printer that names none.
QList<QPageSize> CommonPapers() {
    QList<QPageSize> papers;
    for (QPageSize::PageSizeId id :
         {QPageSize::A4, QPageSize::A5, QPageSize::A3, QPageSize::Letter, QPageSize::Legal})
        papers << QPageSize(id);
    return papers;
}

}  // namespace

PrinterSetupDialog::PrinterSetupDialog(const QList<SystemPrinter>& printers,
                                       const PrinterChoice& choice, QWidget* parent)
    : QDialog(parent), printers_(printers) {
    setObjectName(QStringLiteral("PrinterSetupDialog"));
    setWindowTitle(QStringLiteral("Printer Setup"));

    PrinterBox = new QComboBox(this);
    PrinterBox->setObjectName(QStringLiteral("PrinterBox"));
    for (const SystemPrinter& p : printers_) PrinterBox->addItem(p.name);
    // With no printers, the box shows only the placeholder and is disabled; choice() then leaves
    // the name empty.
    if (printers_.isEmpty()) {
        PrinterBox->addItem(QString::fromLatin1(kNoPrinterName));
        PrinterBox->setEnabled(false);
    } else {
        const SystemPrinter* current = PrinterFor(printers_, choice.name);
        // PrinterFor returns a pointer into printers_, so subtracting the list's start gives the
        // index. The pointer is non-null here because the list is not empty.
        PrinterBox->setCurrentIndex(static_cast<int>(current - printers_.constData()));
    }
    PaperBox = new QComboBox(this);
    PaperBox->setObjectName(QStringLiteral("PaperBox"));

    auto* orientation = new QGroupBox(QStringLiteral("Orientation"), this);
    Portrait = new QRadioButton(QStringLiteral("&Portrait"), orientation);
    Portrait->setObjectName(QStringLiteral("Portrait"));
    Landscape = new QRadioButton(QStringLiteral("&Landscape"), orientation);
    Landscape->setObjectName(QStringLiteral("Landscape"));
    (choice.landscape ? Landscape : Portrait)->setChecked(true);
    auto* orientationLayout = new QHBoxLayout(orientation);
    orientationLayout->addWidget(Portrait);
    orientationLayout->addWidget(Landscape);

    BtnOK = new QPushButton(QStringLiteral("OK"), this);
    BtnOK->setObjectName(QStringLiteral("BtnOK"));
    BtnOK->setDefault(true);
    BtnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("P&rinter:"), PrinterBox);
    form->addRow(QStringLiteral("P&aper:"), PaperBox);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BtnOK);
    buttons->addWidget(BtnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(orientation);
    layout->addLayout(buttons);

    // The signal is connected only after this first fill, and after the printer index was set, so
    // building the dialog does not trigger a refill.
    fillPapers(choice.paper);
    connect(PrinterBox, &QComboBox::currentIndexChanged, this,
            [this] { fillPapers(PaperBox->currentData().toString()); });
    connect(BtnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void PrinterSetupDialog::fillPapers(const QString& wanted) {
    const int at = PrinterBox->currentIndex();
    // An index outside printers_ occurs only with the placeholder entry; the common papers are
    // then offered.
    const SystemPrinter* printer = at >= 0 && at < printers_.size() ? &printers_[at] : nullptr;
    const QList<QPageSize> papers =
        printer != nullptr && !printer->papers.isEmpty() ? printer->papers : CommonPapers();
    PaperBox->clear();
    for (const QPageSize& paper : papers) PaperBox->addItem(paper.name(), paper.key());
    // Order of preference: the wanted key, then the printer's default paper, then A4, then the
    // first entry.
    int index = PaperBox->findData(wanted);
    if (index < 0 && printer != nullptr && printer->defaultPaper.isValid())
        index = PaperBox->findData(printer->defaultPaper.key());
    if (index < 0) index = PaperBox->findData(QPageSize(QPageSize::A4).key());
    PaperBox->setCurrentIndex(index < 0 ? 0 : index);
}

PrinterChoice PrinterSetupDialog::choice() const {
    PrinterChoice c;
    // The name stays empty when there are no printers, so the placeholder text is never returned
    // as a printer name.
    if (!printers_.isEmpty()) c.name = PrinterBox->currentText();
    c.landscape = Landscape->isChecked();
    c.paper = PaperBox->currentData().toString();
    return c;
}
