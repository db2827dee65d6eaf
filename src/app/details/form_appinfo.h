#pragma once

#include "common/unit_globals.h"

#include <QDialog>
#include <QImage>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QAction;
class TAppSelection;
class TDataModuleIcons;
class TDataModulePlay;
class TDataModuleSettings;
class TDescriptionView;
class TLinkLabel;

// Everything known about one catalogued app: package, file, store details, description, and
// its icon or the QR code of its market link. Not modal; created once, closing only hides it.
// While visible it follows the main list's selection (SelectionChanged) and moves it with its
// First / Prev / Next / Last buttons and Home / Page Up / Page Down / End.
class TFormAppInfo : public QDialog
{
    Q_OBJECT

public:
    static constexpr int IconBoxSize = 91;
    // A larger icon is scaled down to fit this square.
    static constexpr int IconFitSize = 90;

    TFormAppInfo(QWidget *owner, TDataModulePlay &play, TDataModuleIcons &icons, TDataModuleSettings &settings,
                 TAppSelection &selection);

    // Copies the record and fills every control from it; does not show the dialog.
    void ShowApp(const TMainAppView &app);
    const TMainAppView &App() const { return m_app; }

    // "https://" + the store host + "/store/apps/details?id=" + the package, unencoded.
    static QString StoreLink(const QString &packageName);
    // What the QR code encodes.
    static QString MarketLink(const QString &packageName);

public slots:
    // The main list's selection changed (or its rows were reloaded): while visible, shows the
    // selected app.
    void SelectionChanged();

signals:
    // "Get Information": fetch the package's store details again, replacing the stored ones.
    // The handler runs the fetch to its end (the fetch dialog is modal) and reloads the list;
    // the dialog then shows the selected app again.
    void FetchRequested(const QString &packageName);
    // "Screenshots": show the viewer for this record.
    void ScreenshotsRequested(const TMainAppView &app);
    // "Rename": the handler runs the single-file rename on the record; on success it hands the
    // changed record to the list (UpdateAppInList) and to ShowApp.
    void RenameRequested(const TMainAppView &app);

public:
    void setVisible(bool visible) override;
    void reject() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildControls();
    void FillControls();
    void UpdateNavigation();
    void ShowIconOrQr();
    void ShowSelected();
    void Navigate(void (TAppSelection::*step)());
    void GetInformation();
    void OpenScreenshots();
    void OpenLink(const QString &target);
    void DescriptionMenu(const QPoint &viewportPos, const QPoint &globalPos);
    void RestoreState();
    void SaveState();

    TDataModulePlay &m_play;
    TDataModuleIcons &m_icons;
    TDataModuleSettings &m_settings;
    TAppSelection &m_selection;
    TMainAppView m_app;
    QImage m_icon;
    QString m_menuLink;

    QLineEdit *EditAppLabel = nullptr;
    QLineEdit *EditAppVersion = nullptr;
    QLineEdit *EditPackageName = nullptr;
    QLineEdit *EditAppRevision = nullptr;
    QCheckBox *CheckBoxWidget = nullptr;
    QCheckBox *CheckBoxWallpaper = nullptr;
    QLineEdit *EditFileName = nullptr;
    QLineEdit *EditFilePath = nullptr;
    QLineEdit *EditFileSize = nullptr;
    QPushButton *ButtonGetPlayInfo = nullptr;
    QPushButton *ButtonScreenshots = nullptr;
    QLabel *LabelDate = nullptr;
    QLabel *LabelDateRetrieved = nullptr;
    TLinkLabel *LabelURL = nullptr;
    QCheckBox *DisplayQR = nullptr;
    QLineEdit *EditAppPlayLabel = nullptr;
    QLineEdit *EditAppPlayVersion = nullptr;
    QLineEdit *EditAppPlayCategory = nullptr;
    QLineEdit *EditAppPlayPrice = nullptr;
    QLineEdit *EditAppPlayInstalls = nullptr;
    QLineEdit *EditAppPlayRating = nullptr;
    TDescriptionView *AppDescription = nullptr;
    QLabel *ImageIcon = nullptr;
    QPushButton *ButtonFirst = nullptr;
    QPushButton *ButtonPrev = nullptr;
    QPushButton *ButtonNext = nullptr;
    QPushButton *ButtonLast = nullptr;
    QPushButton *ButtonRenameFile = nullptr;
    QMenu *PopupMenuLabelURL = nullptr;
    QMenu *PopupMenuAppDescURL = nullptr;
    QAction *MenuDescOpen = nullptr;
    QAction *MenuDescCopyUrl = nullptr;
    QAction *MenuDescCopyText = nullptr;
};
