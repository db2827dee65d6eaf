#include "common/app_icon.h"
#include "common/program_version.h"
#include "mainwindow/about_dialog.h"
#include "mainwindow/settings_dialog.h"
#include "settings/settings.h"
#include "gui/scripted_prompt.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct Options
{
    bool RememberWinPos;
    bool UseMD5;
    bool ConfirmExit;
    bool AlternateRowColors;
};

void Store(Settings &settings, const Options &o)
{
    settings.SetRememberWinPos(o.RememberWinPos);
    settings.SetUseMD5(o.UseMD5);
    settings.SetConfirmExit(o.ConfirmExit);
    settings.SetAlternateRowColors(o.AlternateRowColors);
}

// What a fresh store reads from the file, so nothing only held in memory counts.
Options Stored(const QString &folder)
{
    const Settings settings(folder);
    return {settings.GetRememberWinPos(), settings.GetUseMD5(), settings.GetConfirmExit(),
            settings.GetAlternateRowColors()};
}

void SetBoxes(SettingsDialog &form, const Options &o)
{
    // Clicks, as a user would: a click only toggles, so click where the box differs.
    const auto set = [](QCheckBox *box, bool on) {
        if (box->isChecked() != on)
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
        QCOMPARE(box->isChecked(), on);
    };
    set(form.CheckRememberWinPos(), o.RememberWinPos);
    set(form.CheckUseMD5(), o.UseMD5);
    set(form.CheckConfirmExit(), o.ConfirmExit);
    set(form.CheckAlternateRowColors(), o.AlternateRowColors);
}

void CompareOptions(const Options &actual, const Options &expected)
{
    QCOMPARE(actual.RememberWinPos, expected.RememberWinPos);
    QCOMPARE(actual.UseMD5, expected.UseMD5);
    QCOMPARE(actual.ConfirmExit, expected.ConfirmExit);
    QCOMPARE(actual.AlternateRowColors, expected.AlternateRowColors);
}

QByteArray FileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

Q_DECLARE_METATYPE(Options)

class TestSettingsAbout : public QObject
{
    Q_OBJECT

private slots:
    void settingsCloseWithoutSaveStoresNothing_data();
    void settingsCloseWithoutSaveStoresNothing();
    void settingsSaveStoresEveryBox_data();
    void settingsSaveStoresEveryBox();
    void settingsSaveThatCannotWriteKeepsDialogOpen();
    void interfaceChoiceActsAtOnceAndCancelKeepsIt();

    void aboutShowsNameAndVersion_data();
    void aboutShowsNameAndVersion();
    void aboutLinkOpensThroughPromptAndUnderlinesOnHover();
    void aboutClosesOnEscapeAndMarginClickOnly_data();
    void aboutClosesOnEscapeAndMarginClickOnly();
    void aboutShowsLicenceAndAcknowledgements();

    void applicationIconHasEveryDrawnSize();
};

void TestSettingsAbout::settingsCloseWithoutSaveStoresNothing_data()
{
    QTest::addColumn<bool>("escape");
    QTest::newRow("Escape") << true;
    QTest::newRow("Cancel") << false;
}

void TestSettingsAbout::settingsCloseWithoutSaveStoresNothing()
{
    QFETCH(bool, escape);
    QTemporaryDir dir;
    ScriptedPrompt prompt;
    Settings settings(dir.path());
    const Options before{true, false, true, false};
    Store(settings, before);
    const QByteArray file = FileBytes(settings.FileName());

    SettingsDialog form(settings);
    QSignalSpy saved(&form, &SettingsDialog::AlternateRowColorsSaved);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    SetBoxes(form, {false, true, false, true});
    if (escape)
        QTest::keyClick(form.CheckConfirmExit(), Qt::Key_Escape);
    else
        QTest::mouseClick(form.ButtonCancel(), Qt::LeftButton);

    QVERIFY(!form.isVisible());
    QCOMPARE(form.result(), int(QDialog::Rejected));
    QCOMPARE(saved.count(), 0);
    CompareOptions(Stored(dir.path()), before);
    QCOMPARE(FileBytes(settings.FileName()), file);
}

void TestSettingsAbout::settingsSaveStoresEveryBox_data()
{
    QTest::addColumn<Options>("before");
    QTest::addColumn<Options>("after");
    QTest::newRow("all on") << Options{false, false, false, false} << Options{true, true, true, true};
    QTest::newRow("all off") << Options{true, true, true, true} << Options{false, false, false, false};
    // Alternating rows catch two boxes wired to each other's setting.
    QTest::newRow("mixed") << Options{true, false, true, false} << Options{false, true, false, true};
    QTest::newRow("unchanged") << Options{false, true, true, false} << Options{false, true, true, false};
}

void TestSettingsAbout::settingsSaveStoresEveryBox()
{
    QFETCH(Options, before);
    QFETCH(Options, after);
    QTemporaryDir dir;
    ScriptedPrompt prompt;
    Settings settings(dir.path());
    Store(settings, before);

    SettingsDialog form(settings);
    QSignalSpy saved(&form, &SettingsDialog::AlternateRowColorsSaved);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // The boxes open with the stored options.
    CompareOptions({form.CheckRememberWinPos()->isChecked(), form.CheckUseMD5()->isChecked(),
                    form.CheckConfirmExit()->isChecked(), form.CheckAlternateRowColors()->isChecked()},
                   before);
    SetBoxes(form, after);
    QTest::mouseClick(form.ButtonSave(), Qt::LeftButton);

    QVERIFY(!form.isVisible());
    QCOMPARE(form.result(), int(QDialog::Accepted));
    CompareOptions(Stored(dir.path()), after);
    QCOMPARE(saved.count(), 1);
    QCOMPARE(saved.at(0).at(0).toBool(), after.AlternateRowColors);
}

void TestSettingsAbout::settingsSaveThatCannotWriteKeepsDialogOpen()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("gone"));
    QVERIFY(QDir().mkpath(folder));
    Settings settings(folder);
    ScriptedPrompt prompt;
    prompt.ExpectMessage(QStringLiteral("Error"), QStringLiteral("Cannot save settings file"), QMessageBox::Ok);

    SettingsDialog form(settings);
    QSignalSpy saved(&form, &SettingsDialog::AlternateRowColorsSaved);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    SetBoxes(form, {true, true, true, true});
    // The folder of settings.xml vanishes: the file cannot be written.
    QVERIFY(QDir(folder).removeRecursively());
    QTest::mouseClick(form.ButtonSave(), Qt::LeftButton);

    QVERIFY2(prompt.Finished(), qPrintable(prompt.Report()));
    QCOMPARE(prompt.Messages().size(), 1);
    QVERIFY2(prompt.Messages().at(0).startsWith(QStringLiteral("Cannot save settings file")),
             qPrintable(prompt.Messages().at(0)));
    QVERIFY(form.isVisible());
    QCOMPARE(saved.count(), 0);
}

void TestSettingsAbout::interfaceChoiceActsAtOnceAndCancelKeepsIt()
{
    QTemporaryDir dir;
    ScriptedPrompt prompt;
    Settings settings(dir.path());
    settings.SetRibbonInterface(true);

    SettingsDialog form(settings);
    QSignalSpy switched(&form, &SettingsDialog::InterfaceSwitchRequested);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Opened from the classic interface, whatever is stored; opening switches nothing.
    QVERIFY(form.RadioClassic()->isChecked());
    QCOMPARE(switched.count(), 0);

    QTest::mouseClick(form.RadioRibbon(), Qt::LeftButton, {}, QPoint(6, form.RadioRibbon()->height() / 2));
    QCOMPARE(switched.count(), 1);
    QCOMPARE(switched.at(0).at(0).toBool(), true);
    QTest::mouseClick(form.RadioClassic(), Qt::LeftButton, {}, QPoint(6, form.RadioClassic()->height() / 2));
    QTest::mouseClick(form.RadioRibbon(), Qt::LeftButton, {}, QPoint(6, form.RadioRibbon()->height() / 2));
    QCOMPARE(switched.count(), 3);
    QCOMPARE(switched.at(1).at(0).toBool(), false);
    QCOMPARE(switched.at(2).at(0).toBool(), true);

    QTest::mouseClick(form.ButtonCancel(), Qt::LeftButton);
    QVERIFY(!form.isVisible());
    // Cancel undoes no switch; storing the interface is the main window's part of the switch.
    QCOMPARE(switched.count(), 3);
    QCOMPARE(Settings(dir.path()).GetRibbonInterface(), true);
}

void TestSettingsAbout::aboutShowsNameAndVersion_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("nameLine");
    QTest::newRow("filled at start") << QStringLiteral("0.7.13.927") << QStringLiteral("Quillbox 0.7.13.927");
    QTest::newRow("not yet filled") << QString()
                                    << QStringLiteral("Quillbox ") + QStringLiteral(QUILLBOX_PROJECT_VERSION);
}

void TestSettingsAbout::aboutShowsNameAndVersion()
{
    QFETCH(QString, version);
    QFETCH(QString, nameLine);
    ProgramVersion = version;
    AboutDialog about;
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));

    QCOMPARE(about.LabelPrgName()->text(), nameLine);
    QVERIFY(about.LabelPrgName()->font().bold());
    QCOMPARE(about.LabelURL()->text(), QStringLiteral(QUILLBOX_TEST_HOME_PAGE));
    QCOMPARE(about.ImageIcon()->pixmap().deviceIndependentSize().toSize(), QSize(48, 48));
    QVERIFY(about.width() >= 406 && about.height() >= 336);
    ProgramVersion.clear();
}

void TestSettingsAbout::aboutLinkOpensThroughPromptAndUnderlinesOnHover()
{
    ScriptedPrompt prompt;
    AboutDialog about;
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    QLabel *link = about.LabelURL();
    QCOMPARE(link->cursor().shape(), Qt::PointingHandCursor);

    QVERIFY(!link->font().underline());
    QEnterEvent enter(QPointF(2, 2), link->mapTo(&about, QPointF(2, 2)), link->mapToGlobal(QPointF(2, 2)));
    QApplication::sendEvent(link, &enter);
    QVERIFY(link->font().underline());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(link, &leave);
    QVERIFY(!link->font().underline());

    QTest::mouseClick(link, Qt::LeftButton);
    QCOMPARE(prompt.OpenedUrls(), QStringList{QStringLiteral(QUILLBOX_TEST_HOME_PAGE)});
    QVERIFY(about.isVisible());
}

void TestSettingsAbout::aboutClosesOnEscapeAndMarginClickOnly_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("closes");
    QTest::newRow("Escape") << QStringLiteral("escape") << true;
    QTest::newRow("margin click") << QStringLiteral("margin") << true;
    QTest::newRow("page click") << QStringLiteral("page") << false;
    QTest::newRow("name click") << QStringLiteral("name") << false;
    QTest::newRow("licence click") << QStringLiteral("licence") << false;
}

void TestSettingsAbout::aboutClosesOnEscapeAndMarginClickOnly()
{
    QFETCH(QString, action);
    QFETCH(bool, closes);
    ScriptedPrompt prompt;
    AboutDialog about;
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));

    if (action == QLatin1String("escape")) {
        QTest::keyClick(about.MemoLicences(), Qt::Key_Escape);
    } else if (action == QLatin1String("margin")) {
        const QPoint margin(3, about.height() / 2);
        QVERIFY(!about.Page()->geometry().contains(margin));
        QCOMPARE(about.childAt(margin), nullptr);
        QTest::mouseClick(&about, Qt::LeftButton, {}, margin);
    } else if (action == QLatin1String("page")) {
        QTest::mouseClick(about.Page(), Qt::LeftButton, {}, QPoint(3, 3));
    } else if (action == QLatin1String("name")) {
        QTest::mouseClick(about.LabelPrgName(), Qt::LeftButton);
    } else {
        QTest::mouseClick(about.MemoLicences()->viewport(), Qt::LeftButton);
    }
    QCOMPARE(!about.isVisible(), closes);
    QVERIFY(prompt.OpenedUrls().isEmpty());
}

void TestSettingsAbout::aboutShowsLicenceAndAcknowledgements()
{
    QFile licence(QStringLiteral(QUILLBOX_SOURCE_DIR "/LICENSE"));
    QVERIFY(licence.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(licence.readAll());
    QVERIFY(text.startsWith(QStringLiteral("Mozilla Public License Version 2.0")));

    AboutDialog about;
    QCOMPARE(AboutDialog::LicenceText(), text);
    QCOMPARE(about.MemoLicences()->toPlainText(), text);
    QVERIFY(about.MemoLicences()->isReadOnly());
    QVERIFY(about.MemoAcknowledgements()->isReadOnly());

    const QString thanks = about.MemoAcknowledgements()->toPlainText();
    for (const char *name : {"Qt", "SQLite", "libzip", "libcurl", "OpenSSL", "libqrencode", "aapt", "jpegtran",
                             "includes software developed by the OpenSSL Project",
                             "based in part on the work of the Independent JPEG Group"})
        QVERIFY2(thanks.contains(QLatin1String(name)), name);
    QCOMPARE(about.ButtonAboutQt()->text(), QStringLiteral("About &Qt"));
}

void TestSettingsAbout::applicationIconHasEveryDrawnSize()
{
    const QIcon icon = ApplicationIcon();
    QList<QSize> sizes = icon.availableSizes();
    std::sort(sizes.begin(), sizes.end(), [](QSize a, QSize b) { return a.width() < b.width(); });
    QCOMPARE(sizes, (QList<QSize>{{16, 16}, {22, 22}, {24, 24}, {32, 32}, {48, 48}, {64, 64}, {128, 128}, {256, 256}}));
    // Each size is a real picture, not an empty entry.
    for (const QSize size : sizes)
        QCOMPARE(icon.pixmap(size, 1.0).size(), size);
    QCOMPARE(ApplicationId(), QStringLiteral("org.quillbox.Quillbox"));
}

QTEST_MAIN(TestSettingsAbout)
#include "tst_settings_about.moc"
