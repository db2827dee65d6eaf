#pragma once

#include "catalogue/app_row.h"

#include <QDialog>
#include <QImage>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QAction;
class AppSelection;
class IconStore;
class StoreDetails;
class Settings;
class DescriptionView;
class LinkLabel;

// Everything known about one catalogued app: package, file, store details, description, and
// its icon or the QR code of its market link. Not modal; created once, closing only hides it.
// While visible it follows the main list's selection (SelectionChanged) and moves it with its
// First / Prev / Next / Last buttons and Home / Page Up / Page Down / End.
class DetailsWindow : public QDialog
{
    Q_OBJECT

public:
    static constexpr int IconBoxSize = 91;
    // A larger icon is scaled down to fit this square.
    static constexpr int IconFitSize = 90;

    DetailsWindow(QWidget *owner, StoreDetails &play, IconStore &icons, Settings &settings,
                 AppSelection &selection);

    // Copies the record and fills every control from it; does not show the dialog.
    void ShowApp(const AppRow &app);
    const AppRow &App() const { return m_app; }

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
    void ScreenshotsRequested(const AppRow &app);
    // "Rename": the handler runs the single-file rename on the record; on success it hands the
    // changed record to the list (UpdateAppInList) and to ShowApp.
    void RenameRequested(const AppRow &app);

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
    void Navigate(void (AppSelection::*step)());
    void GetInformation();
    void OpenScreenshots();
    void OpenLink(const QString &target);
    void DescriptionMenu(const QPoint &viewportPos, const QPoint &globalPos);
    void RestoreState();
    void SaveState();

    StoreDetails &m_play;
    IconStore &m_icons;
    Settings &m_settings;
    AppSelection &m_selection;
    AppRow m_app;
    QImage m_icon;
    QString m_menuLink;

    QLineEdit *m_editAppLabel = nullptr;
    QLineEdit *m_editAppVersion = nullptr;
    QLineEdit *m_editPackageName = nullptr;
    QLineEdit *m_editAppRevision = nullptr;
    QCheckBox *m_checkBoxWidget = nullptr;
    QCheckBox *m_checkBoxWallpaper = nullptr;
    QLineEdit *m_editFileName = nullptr;
    QLineEdit *m_editFilePath = nullptr;
    QLineEdit *m_editFileSize = nullptr;
    QLineEdit *m_editVersionCode = nullptr;
    QLineEdit *m_editSdk = nullptr;
    QLineEdit *m_editAbis = nullptr;
    QLineEdit *m_editPermissions = nullptr;
    QCheckBox *m_checkBoxDebuggable = nullptr;
    QLineEdit *m_editSigner = nullptr;
    QLineEdit *m_editSignature = nullptr;
    QPushButton *m_buttonGetPlayInfo = nullptr;
    QPushButton *m_buttonScreenshots = nullptr;
    QLabel *m_labelDate = nullptr;
    QLabel *m_labelDateRetrieved = nullptr;
    LinkLabel *m_labelURL = nullptr;
    QCheckBox *m_displayQR = nullptr;
    QLineEdit *m_editAppPlayLabel = nullptr;
    QLineEdit *m_editAppPlayVersion = nullptr;
    QLineEdit *m_editAppPlayCategory = nullptr;
    QLineEdit *m_editAppPlayPrice = nullptr;
    QLineEdit *m_editAppPlayInstalls = nullptr;
    QLineEdit *m_editAppPlayRating = nullptr;
    QLineEdit *m_editAppPlayDeveloper = nullptr;
    QLineEdit *m_editAppPlayUpdated = nullptr;
    QLineEdit *m_editAppPlayContentRating = nullptr;
    DescriptionView *m_appDescription = nullptr;
    QLabel *m_imageIcon = nullptr;
    QPushButton *m_buttonFirst = nullptr;
    QPushButton *m_buttonPrev = nullptr;
    QPushButton *m_buttonNext = nullptr;
    QPushButton *m_buttonLast = nullptr;
    QPushButton *m_buttonRenameFile = nullptr;
    QMenu *m_popupMenuLabelURL = nullptr;
    QMenu *m_popupMenuAppDescURL = nullptr;
    QAction *m_menuDescOpen = nullptr;
    QAction *m_menuDescCopyUrl = nullptr;
    QAction *m_menuDescCopyText = nullptr;
};
