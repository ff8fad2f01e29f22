#include "platform/workspace.h"

#include <QWidget>

void Workspace::placeWindow(QWidget& window, const QPoint& topLeft) {
    window.move(topLeft);
}
