#pragma once
// The floating history panel (`Shelf`) and its drawn background (`Canvas`, always 640 × 500,
// the parent of every control of the panel).

#include <QWidget>

class Shelf : public QWidget {
    Q_OBJECT
  public:
    explicit Shelf(QWidget* parent = nullptr);
};

class Canvas : public QWidget {
    Q_OBJECT
  public:
    explicit Canvas(QWidget* parent = nullptr);
};
