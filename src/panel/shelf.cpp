#include "panel/shelf.h"

Shelf::Shelf(QWidget* parent) : QWidget(parent) {}

Canvas::Canvas(QWidget* parent) : QWidget(parent) {}
