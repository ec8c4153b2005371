// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ColorText.h"

#include <QFrame>

// A colour swatch: a rectangle with a thin black outline, filled with its
// colour. Any mouse press on it is reported.
class TShape : public QFrame {
    Q_OBJECT

public:
    explicit TShape(QWidget* parent = nullptr);

    TColorValue Color() const { return m_color; }
    void SetColor(TColorValue color);

signals:
    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint position);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    TColorValue m_color = kShape2StartColor;  // a swatch is white unless told otherwise
};

// The window toolkit's colour value and Qt's colour, both ways.
QColor ToQColor(TColorValue color);
TColorValue ToColorValue(const QColor& color);
