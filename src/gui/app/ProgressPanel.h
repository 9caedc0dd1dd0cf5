// The first panel of the status bar: a progress bar drawn by the program.
// Fills accumulate: a longer bar paints over a shorter one and nothing is
// cleared until the bar goes back to 0. Hidden while no work is under way.
#pragma once

#include <QPixmap>
#include <QWidget>

class ProgressPanel : public QWidget {
    Q_OBJECT
  public:
    explicit ProgressPanel(QWidget* parent = nullptr);
    void setProgress(int percent);
    int progress() const { return progress_; }
    const QPixmap& canvas() const { return canvas_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    QPixmap canvas_;
    int progress_ = 0;
};
