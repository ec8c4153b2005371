// SPDX-License-Identifier: GPL-3.0-or-later
#include "TShape.h"

#include <QMouseEvent>
#include <QPainter>

// Converts between QColor and a packed colour with red in the lowest byte, then green and blue, so
// 0x0000FF is pure red, and paints the swatch.
QColor ToQColor(TColorValue color)
{
    return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

TColorValue ToColorValue(const QColor& color)
{
    return TColorValue(color.red()) | (TColorValue(color.green()) << 8) | (TColorValue(color.blue()) << 16);
}

TShape::TShape(QWidget* parent) : QFrame(parent)
{
}

void TShape::SetColor(TColorValue color)
{
    m_color = color;
    update();
}

void TShape::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(Qt::black);
    painter.setBrush(ToQColor(m_color));
    // A one-pixel pen draws one pixel past the rectangle's right and bottom, so both are pulled in
    // to stay visible.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TShape::mousePressEvent(QMouseEvent* event)
{
    emit MouseDown(event->button(), event->modifiers(), event->position().toPoint());
    event->accept();
}
