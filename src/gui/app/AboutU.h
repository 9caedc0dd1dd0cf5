// The about window, which is also the start-up splash.
#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;

class TAboutForm : public QDialog {
    Q_OBJECT
  public:
    // The version in the caption and whether the window is the start-up
    // splash (no OK button) are its owner's, read at each showing.
    TAboutForm(QWidget* parent, const QString* versionText, const bool* splashMode);
    QPushButton* Button1;

    Q_INVOKABLE void FormShow();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    const QString* versionText_;
    const bool* splashMode_;
};
