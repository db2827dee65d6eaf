#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;

// The program's name and version, the home page link (none when the build
// names no home page), the licence and the acknowledgements; modal, made for
// one opening. Close, Escape or a click on the margin around the page closes it.
class AboutDialog : public QDialog
{
    Q_OBJECT

public:
    // homePage: the address shown and opened; empty for none.
    explicit AboutDialog(QWidget *parent = nullptr, const QString &homePage = BuiltInHomePage());

    // The home page the build names (the CMake cache variable QUILLBOX_HOME_PAGE); often none.
    static QString BuiltInHomePage();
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
    QPushButton *ButtonClose() const { return m_buttonClose; }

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
    QPushButton *m_buttonClose;
    const QString m_homePage;
};
