#pragma once

#include <QWidget>

// The red rounded frame around one control that flags a folder whose file
// count differs from the list. It holds the control in its layout, so lighting
// it never moves or covers anything.
class AlarmFrame : public QWidget
{
    Q_OBJECT

public:
    explicit AlarmFrame(QWidget *content, QWidget *parent = nullptr);

    bool IsLit() const { return m_lit; }
    void SetLit(bool lit);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_lit = false;
};
