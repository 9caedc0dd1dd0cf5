#include "gui/app/ProgressPanel.h"

#include <QPainter>

ProgressPanel::ProgressPanel(QWidget* parent) : QWidget(parent) {
    setObjectName("ProgressPanel");
    setFixedWidth(110);
    setMinimumHeight(18);
    // Out of sight until work is under way; its place stays, so that the
    // status text does not move when it comes and goes.
    QSizePolicy policy = sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    setSizePolicy(policy);
    hide();
}

void ProgressPanel::resizeEvent(QResizeEvent* event) {
    QPixmap next(size());
    next.fill(palette().color(QPalette::Window));
    if (!canvas_.isNull()) {
        QPainter p(&next);
        p.drawPixmap(0, 0, canvas_);
    }
    canvas_ = next;
    QWidget::resizeEvent(event);
}

void ProgressPanel::setProgress(int percent) {
    if (canvas_.size() != size()) {
        canvas_ = QPixmap(size());
        canvas_.fill(palette().color(QPalette::Window));
    }
    progress_ = percent;
    QPainter p(&canvas_);
    // The bar runs from x = 5, p pixels long, from y = 3 to the bar's height - 1.
    if (percent > 0) {
        p.fillRect(QRect(QPoint(5, 3), QPoint(5 + percent - 1, height() - 2)), Qt::blue);
    } else {
        p.fillRect(QRect(QPoint(5, 3), QPoint(104, height() - 2)), QColor(192, 192, 192));
    }
    p.end();
    repaint();
}

void ProgressPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawPixmap(0, 0, canvas_);
}
