/*
 * Keeps the full text apart from the shown one: a new text and a resize both rebuild the shown
 * text from m_fullText, so widening the label brings back what was cut.
 */
#include "common/elided_label.h"

#include <QResizeEvent>

ElidedLabel::ElidedLabel(QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

void ElidedLabel::SetFullText(const QString &text)
{
    m_fullText = text;
    UpdateShownText();
}

QSize ElidedLabel::minimumSizeHint() const
{
    // Width 0 lets a layout shrink the label below its text; the height stays QLabel's.
    return QSize(0, QLabel::minimumSizeHint().height());
}

QSize ElidedLabel::sizeHint() const
{
    return QSize(0, QLabel::sizeHint().height());
}

void ElidedLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    UpdateShownText();
}

void ElidedLabel::UpdateShownText()
{
    // Line breaks in a file name would make the label two lines high.
    QString oneLine = m_fullText;
    oneLine.replace(QLatin1Char('\n'), QChar(0x240A)).replace(QLatin1Char('\r'), QChar(0x240D));
    setText(fontMetrics().elidedText(oneLine, Qt::ElideMiddle, contentsRect().width()));
}
