#include "gui/platform/TaskWindows.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QMap>
#include <QPoint>
#include <QPointer>

#include "gui/platform/Platform.h"

namespace {
QMap<QString, QDialog*>& windows() {
    static QMap<QString, QDialog*> map;
    return map;
}
QHash<const QDialog*, QPoint>& places() {
    static QHash<const QDialog*, QPoint> map;
    return map;
}

// Enter on a push button or picture that has the focus clicks it. Qt
// presses only a dialog's default button with Enter, and these windows have
// none: Enter did nothing.
class EnterPressesButtons : public QObject {
  public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Every event of the program comes by here: the cheap test first.
        if (event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
        if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
        auto* button = qobject_cast<QAbstractButton*>(watched);
        if (button == nullptr || !button->hasFocus() || button->isCheckable()) return false;
        // A key held down presses once: a window it opens must not open again.
        if (!key->isAutoRepeat()) button->click();
        return true;
    }
};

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

void InstallEnterPressesButtons(QCoreApplication* app) {
    static QPointer<EnterPressesButtons> filter;
    if (filter) return;
    filter = new EnterPressesButtons(app);
    app->installEventFilter(filter);
}

long ShowHandingOver(QDialog* window, long recNo) {
    auto* handOver = dynamic_cast<RecordHandOver*>(window);
    if (handOver == nullptr) return -1;
    handOver->handOverIn(recNo);
    Platform().showModal(window);
    return handOver->handedOver();
}
