#pragma once

#include <QLabel>

// A one-line plain-text label that shows a text too long for it shortened in
// the middle, so a long path keeps its start and its file name and never
// widens or clips the dialog.
class ElidedLabel : public QLabel
{
    Q_OBJECT

public:
    explicit ElidedLabel(QWidget *parent = nullptr);

    void SetFullText(const QString &text);
    const QString &FullText() const { return m_fullText; }

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void UpdateShownText();

    QString m_fullText;
};
