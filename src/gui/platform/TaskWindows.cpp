#include "platform/TaskWindows.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QHash>
#include <QMap>
#include <QPoint>

namespace {
QMap<QString, QDialog*>& windows() {
    static QMap<QString, QDialog*> map;
    return map;
}
QHash<const QDialog*, QPoint>& places() {
    static QHash<const QDialog*, QPoint> map;
    return map;
}
}  // namespace

QDialog* TaskWindow(const QString& name) {
    return windows().value(name, nullptr);
}

void RegisterTaskWindow(const QString& name, QDialog* window) {
    windows()[name] = window;
}

void PlaceTaskWindow(QDialog* window) {
    const auto placed = places().constFind(window);
    if (placed != places().constEnd()) {
        window->move(*placed);
        return;
    }
    const QWidget* parent = window->parentWidget();
    if (parent == nullptr) return;
    window->adjustSize();
    const QRect over = parent->window()->frameGeometry();
    QRect frame = window->frameGeometry();
    frame.moveCenter(over.center());
    window->move(frame.topLeft());
}

void RememberPlace(const QDialog* window) {
    // A window that goes takes its place with it.
    if (!places().contains(window))
        QObject::connect(window, &QObject::destroyed, [window] { places().remove(window); });
    places()[window] = window->pos();
}

QHBoxLayout* ButtonRow(std::initializer_list<QWidget*> actions, QWidget* help) {
    auto* row = new QHBoxLayout;
    for (QWidget* b : actions) row->addWidget(b);
    row->addStretch(1);
    row->addWidget(help);
    return row;
}

void SetTabOrder(const QList<QWidget*>& order) {
    QWidget* previous = nullptr;
    for (QWidget* w : order) {
        if (previous) QWidget::setTabOrder(previous, w);
        previous = w;
    }
}
