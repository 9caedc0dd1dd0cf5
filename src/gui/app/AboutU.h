// The about window, which is also the start-up splash.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

class TAboutForm : public QDialog {
    Q_OBJECT
  public:
    explicit TAboutForm(QWidget* parent = nullptr);
    QPushButton* Button1;

    Q_INVOKABLE void FormShow();

  protected:
    void showEvent(QShowEvent* event) override;
};
