#include "common/elided_label.h"

#include <QResizeEvent>

TElidedLabel::TElidedLabel(QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

void TElidedLabel::SetFullText(const QString &text)
{
    m_fullText = text;
    UpdateShownText();
}

QSize TElidedLabel::minimumSizeHint() const
{
    return QSize(0, QLabel::minimumSizeHint().height());
}

QSize TElidedLabel::sizeHint() const
{
    return QSize(0, QLabel::sizeHint().height());
}

void TElidedLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    UpdateShownText();
}

void TElidedLabel::UpdateShownText()
{
    // Line breaks in a file name would make the label two lines high.
    QString oneLine = m_fullText;
    oneLine.replace(QLatin1Char('\n'), QChar(0x240A)).replace(QLatin1Char('\r'), QChar(0x240D));
    setText(fontMetrics().elidedText(oneLine, Qt::ElideMiddle, contentsRect().width()));
}
