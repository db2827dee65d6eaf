/*
 * Paints a red outline around the content widget while lit; SetLit only stores the state and
 * schedules a repaint, and paintEvent draws from it.
 */
#include "mainwindow/alarm_frame.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPen>

namespace {
constexpr int LineWidth = 3;
}

AlarmFrame::AlarmFrame(QWidget *content, QWidget *parent) : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    // Room for the line and a pixel of air on each side of the control.
    layout->setContentsMargins(LineWidth + 1, LineWidth + 1, LineWidth + 1, LineWidth + 1);
    layout->addWidget(content);
}

void AlarmFrame::SetLit(bool lit)
{
    if (lit == m_lit)
        return;
    m_lit = lit;
    update();
}

void AlarmFrame::paintEvent(QPaintEvent *)
{
    if (!m_lit)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0xFF, 0x00, 0x00), LineWidth));
    painter.setBrush(Qt::NoBrush);
    // The stroke is centred on its path, so an inset of 1.5 puts its 3 pixels just inside the
    // widget's edge, where they are not clipped.
    const qreal inset = LineWidth / 2.0;
    painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), 6, 6);
}
