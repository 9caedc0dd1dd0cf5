#include "platform/Platform.h"

#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileDialog>
#include <QFontDialog>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTimer>
#include <memory>

#include "platform/HelpWindow.h"
#include "platform/TaskWindows.h"

namespace {

PlatformServices g_real;
PlatformServices* g_current = &g_real;

}  // namespace

PlatformServices& Platform() {
    return *g_current;
}
void SetPlatform(PlatformServices* services) {
    g_current = services ? services : &g_real;
}

int PlatformServices::showModal(QDialog* dialog) {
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
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
    return dialog.selectedFiles().first();
}

QFont PlatformServices::chooseFont(QWidget* parent, const QFont& initial, bool* accepted) {
    QFontDialog dialog(initial, parent);
    *accepted = dialog.exec() == QDialog::Accepted;
    return *accepted ? dialog.selectedFont() : dialog.currentFont();
}

QPrinter* PlatformServices::printer() {
    static std::unique_ptr<QPrinter> p;
    if (!p) {
        p = std::make_unique<QPrinter>(QPrinter::HighResolution);
        // With no printer installed, print to PDF.
        if (!hasSystemPrinter()) p->setOutputFormat(QPrinter::PdfFormat);
    }
    return p.get();
}

bool PlatformServices::hasSystemPrinter() {
    return !QPrinterInfo::availablePrinterNames().isEmpty();
}

bool PlatformServices::pageSetup(QWidget* parent) {
    QPageSetupDialog dialog(printer(), parent);
    return dialog.exec() == QDialog::Accepted;
}

double PlatformServices::monotonicSeconds() {
    static QElapsedTimer timer;
    if (!timer.isValid()) timer.start();
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

void PlatformServices::wait(double seconds) {
    if (seconds <= 0) return;
    QEventLoop loop;
    QTimer::singleShot(static_cast<int>(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
}
