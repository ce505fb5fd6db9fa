#pragma once
// Pointer gestures for the mixer and deck view tests: events sent straight to a widget.
#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

namespace sorvane::test {

inline void mouse(QWidget* w, QEvent::Type type, QPointF at, Qt::MouseButtons held = Qt::LeftButton) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, at, w->mapToGlobal(at), button, type == QEvent::MouseButtonRelease ? Qt::NoButton : held,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}
inline void press(QWidget* w, QPointF at) { mouse(w, QEvent::MouseButtonPress, at); }
inline void moveTo(QWidget* w, QPointF at) { mouse(w, QEvent::MouseMove, at); }
inline void release(QWidget* w, QPointF at) { mouse(w, QEvent::MouseButtonRelease, at); }
inline void doubleClick(QWidget* w, QPointF at) {
    press(w, at);
    release(w, at);
    mouse(w, QEvent::MouseButtonDblClick, at);
    release(w, at);
}

}  // namespace sorvane::test
