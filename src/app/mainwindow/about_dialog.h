#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;

// The program's name and version, the home page link, the licence and the
// acknowledgements; modal, made for one opening. Escape or a click on the
// margin around the page closes it.
class AboutDialog : public QDialog
{
    Q_OBJECT

public:
    explicit AboutDialog(QWidget *parent = nullptr);

    // The home page address shown and opened.
    static QString HomePage();
    // The licence text compiled in from the repository's LICENSE.
    static QString LicenceText();

    // The controls, for the owner's tests.
    QFrame *Page() const { return m_page; }
    QLabel *ImageIcon() const { return m_imageIcon; }
    QLabel *LabelPrgName() const { return m_labelPrgName; }
    QLabel *LabelURL() const { return m_labelURL; }
    QPlainTextEdit *MemoLicences() const { return m_memoLicences; }
    QPlainTextEdit *MemoAcknowledgements() const { return m_memoAcknowledgements; }
    QPushButton *ButtonAboutQt() const { return m_buttonAboutQt; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void FormShow();
    void LabelURLClick();
    void SetLinkUnderlined(bool underlined);
    int LicenceFitWidth() const;

    QFrame *m_page;
    QLabel *m_imageIcon;
    QLabel *m_labelPrgName;
    QLabel *m_labelURL;
    QPlainTextEdit *m_memoLicences;
    QPlainTextEdit *m_memoAcknowledgements;
    QPushButton *m_buttonAboutQt;
};
