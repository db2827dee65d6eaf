/*
 * Drives the settings and about dialogs through simulated clicks and keys, then checks what the
 * user would see and what ends up in the settings file. The settings tests seed a temporary folder
 * with Store, build the dialog on it, change controls with SetControls or TypeInto, and read the
 * result back with Stored, which opens the folder afresh. Options carries one full set of values
 * between these steps, so stored, shown and expected states can be compared field by field.
 * Message boxes, file choices and opened addresses are scripted or recorded by a ScriptedPrompt
 * created before the dialog.
 */
#include "common/app_icon.h"
#include "common/palette_colors.h"
#include "common/program_version.h"
#include "mainwindow/about_dialog.h"
#include "mainwindow/settings_dialog.h"
#include "settings/settings.h"
#include "gui/scripted_prompt.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSet>
#include <QSpinBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Every option the settings dialog holds.
struct Options
{
    // The order of the fields matters: Stored, Shown, Defaults, Changed and the "mixed" row fill
    // this struct by position. Swapping two neighbours of one type, such as two bools, would still
    // compile and silently mix up the options.
    bool RememberWinPos;
    bool UseMD5;
    bool ConfirmExit;
    bool AlternateRowColors;
    bool Ribbon;
    RibbonTheme Theme;
    QString Aapt; // relative to the test's folder; empty for none
    int AaptTimeout;
    int ScanJobs;
    QString StoreLanguage;
    QString StoreCountry;
};

// Seeds the settings through their setters, so a dialog built afterwards starts from known values.
// The relative aapt path is made absolute here, and Stored and Shown turn it back, which keeps the
// expected values independent of the random temporary folder.
void Store(Settings &settings, const QString &folder, const Options &o)
{
    settings.SetRememberWinPos(o.RememberWinPos);
    settings.SetUseMD5(o.UseMD5);
    settings.SetConfirmExit(o.ConfirmExit);
    settings.SetAlternateRowColors(o.AlternateRowColors);
    settings.SetRibbonInterface(o.Ribbon);
    settings.SetRibbonTheme(o.Theme);
    // Empty must stay empty: QDir::filePath with an empty name returns the folder itself, which
    // would turn "no aapt" into a path.
    settings.SetAaptLocation(o.Aapt.isEmpty() ? QString() : QDir(folder).filePath(o.Aapt));
    settings.SetAaptTimeout(o.AaptTimeout);
    settings.SetScanJobs(o.ScanJobs);
    settings.SetStoreLanguage(o.StoreLanguage);
    settings.SetStoreCountry(o.StoreCountry);
}

// What a fresh store reads from the file, so nothing only held in memory counts.
Options Stored(const QString &folder)
{
    // A second Settings on the same folder, separate from the one the dialog holds, so a value
    // that was set but not written shows up as a difference.
    const Settings settings(folder);
    const QString aapt = settings.GetAaptLocation();
    return {settings.GetRememberWinPos(), settings.GetUseMD5(), settings.GetConfirmExit(),
            settings.GetAlternateRowColors(), settings.GetRibbonInterface(), settings.GetRibbonTheme(),
            aapt.isEmpty() ? QString() : QDir(folder).relativeFilePath(aapt), settings.GetAaptTimeout(),
            settings.GetScanJobs(), settings.GetStoreLanguage(), settings.GetStoreCountry()};
}

// What the dialog's controls show.
Options Shown(const SettingsDialog &form, const QString &folder)
{
    const QString aapt = form.EditAapt()->text();
    // The values follow the field order of Options. The theme comes from the item's data and not
    // from its index or text, so the order and wording of the list do not matter here.
    return {form.CheckRememberWinPos()->isChecked(), form.CheckUseMD5()->isChecked(),
            form.CheckConfirmExit()->isChecked(), form.CheckAlternateRowColors()->isChecked(),
            form.RadioRibbon()->isChecked(), static_cast<RibbonTheme>(form.ComboTheme()->currentData().toInt()),
            aapt.isEmpty() ? QString() : QDir(folder).relativeFilePath(aapt), form.SpinAaptTimeout()->value(),
            form.SpinScanJobs()->value(), form.EditStoreLanguage()->text(), form.EditStoreCountry()->text()};
}

// Replaces the text of a field by keyboard: select all, delete, then type. Without the first two
// steps the new text would be added to the old, so 45 typed into a spin box showing 120 would not
// give 45. An empty text just leaves the field cleared.
void TypeInto(QWidget *field, const QString &text)
{
    field->setFocus();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, text);
}

// Sets the controls as a user would: clicks, keys and typing.
void SetControls(SettingsDialog &form, const QString &folder, const Options &o)
{
    // A click only toggles, so click where the box differs.
    const auto set = [](QAbstractButton *box, bool on) {
        // The click lands 6 pixels from the left edge, on the indicator. The default position is
        // the centre of the widget, which can miss the clickable part when the layout stretches a
        // box wider than its text.
        if (box->isChecked() != on)
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
        // A failed QCOMPARE returns just from the function it stands in, here the lambda. The test
        // is marked as failed, but SetControls goes on with the next control.
        QCOMPARE(box->isChecked(), on);
    };
    set(form.CheckRememberWinPos(), o.RememberWinPos);
    set(form.CheckUseMD5(), o.UseMD5);
    set(form.CheckConfirmExit(), o.ConfirmExit);
    set(form.CheckAlternateRowColors(), o.AlternateRowColors);
    set(o.Ribbon ? form.RadioRibbon() : form.RadioClassic(), true);
    // The theme is picked by keyboard: Home selects the first entry and End the last. This relies
    // on Azure being first and the other theme used here, Silver, being last; the theme check at
    // the end of this function fails if the list is reordered.
    form.ComboTheme()->setFocus();
    QTest::keyClick(form.ComboTheme(), o.Theme == RibbonTheme::Azure ? Qt::Key_Home : Qt::Key_End);
    TypeInto(form.EditAapt(), o.Aapt.isEmpty() ? QString() : QDir(folder).filePath(o.Aapt));
    TypeInto(form.SpinAaptTimeout(), QString::number(o.AaptTimeout));
    TypeInto(form.SpinScanJobs(), QString::number(o.ScanJobs));
    TypeInto(form.EditStoreLanguage(), o.StoreLanguage);
    TypeInto(form.EditStoreCountry(), o.StoreCountry);
    // Keys may be refused or clamped by a control, for example a number outside a spin box's
    // range. Checking here tells a value that never got into the control from one that was lost on
    // saving.
    QCOMPARE(Shown(form, folder).Theme, o.Theme);
    QCOMPARE(form.SpinAaptTimeout()->value(), o.AaptTimeout);
    QCOMPARE(form.SpinScanJobs()->value(), o.ScanJobs);
}

// Compares field by field so that a failure names the option that differs. It stops at the first
// difference and returns to the caller, which carries on.
void CompareOptions(const Options &actual, const Options &expected)
{
    QCOMPARE(actual.RememberWinPos, expected.RememberWinPos);
    QCOMPARE(actual.UseMD5, expected.UseMD5);
    QCOMPARE(actual.ConfirmExit, expected.ConfirmExit);
    QCOMPARE(actual.AlternateRowColors, expected.AlternateRowColors);
    QCOMPARE(actual.Ribbon, expected.Ribbon);
    QCOMPARE(actual.Theme, expected.Theme);
    QCOMPARE(actual.Aapt, expected.Aapt);
    QCOMPARE(actual.AaptTimeout, expected.AaptTimeout);
    QCOMPARE(actual.ScanJobs, expected.ScanJobs);
    QCOMPARE(actual.StoreLanguage, expected.StoreLanguage);
    QCOMPARE(actual.StoreCountry, expected.StoreCountry);
}

// Gives the raw content for before-and-after comparison. A file that cannot be opened yields an
// empty array, the same as an empty file.
QByteArray FileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A folder with two files that can stand for aapt.
struct SettingsFolder
{
    // Removes the folder and its content when destroyed. The tests declare the SettingsFolder
    // before the Settings and the dialog, so it is destroyed after them.
    QTemporaryDir dir;
    SettingsFolder()
    {
        // QFile does not create missing folders, so the parent is made first: for "tools/aapt2"
        // that is "tools". The folder "tools" also serves the test in which aapt points at a
        // folder instead of a file.
        for (const char *name : {"aapt", "tools/aapt2"}) {
            QDir().mkpath(QFileInfo(dir.filePath(QLatin1String(name))).path());
            QFile file(dir.filePath(QLatin1String(name)));
            if (file.open(QIODevice::WriteOnly))
                file.write("#!/bin/sh\n");
        }
    }
    QString path() const { return dir.path(); }
};

// The starting state that tests store explicitly, so they do not depend on what Settings returns
// for an empty folder.
const Options Defaults{true, false, false, false, true, RibbonTheme::Silver, QString(), 120, 4,
                       QStringLiteral("en"), QStringLiteral("us")};
// Differs from Defaults in every field, for example 120 against 0 seconds of timeout and "en"
// against "pt-BR". Keep it so when adding an option: an equal value could not show whether the
// option was stored or left alone.
const Options Changed{false, true, true, true, false, RibbonTheme::Azure, QStringLiteral("tools/aapt2"), 0, 1,
                      QStringLiteral("pt-BR"), QStringLiteral("br")};

} // namespace

// Lets Options travel as a test data column through addColumn and QFETCH. The macro has to stand
// outside the unnamed namespace, at global scope.
Q_DECLARE_METATYPE(Options)

class TestSettingsAbout : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs each private slot as a test, except those ending in _data, which supply the
    // rows for the slot of the same name. Renaming one of a pair means renaming the other.
    void settingsCloseWithoutSaveStoresNothing_data();
    void settingsCloseWithoutSaveStoresNothing();
    void settingsSaveStoresEveryOption_data();
    void settingsSaveStoresEveryOption();
    void settingsSaveThatCannotWriteKeepsDialogOpen();
    void settingsUnusableValuesAreNamedAndNotStored_data();
    void settingsUnusableValuesAreNamedAndNotStored();
    void settingsBrowseFillsTheAaptField();
    void settingsEveryOptionHasOneCaption();

    void aboutShowsNameAndVersion_data();
    void aboutShowsNameAndVersion();
    void aboutShowsTheHomePageOnlyWhenThereIsOne_data();
    void aboutShowsTheHomePageOnlyWhenThereIsOne();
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
    SettingsFolder dir;
    ScriptedPrompt prompt;
    Settings settings(dir.path());
    Store(settings, dir.path(), Defaults);
    // Taken after Store and before the dialog exists, so a write by the dialog that changes the
    // content shows up against it.
    const QByteArray file = FileBytes(settings.FileName());

    SettingsDialog form(settings);
    // The spies are connected before the first click, since they count just the signals sent after
    // they were created.
    QSignalSpy saved(&form, &SettingsDialog::OptionsSaved);
    QSignalSpy switched(&form, &SettingsDialog::InterfaceSwitchRequested);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Every control changed, the interface too: nothing acts before Save.
    SetControls(form, dir.path(), Changed);
    // Changed selects the classic interface while Defaults has the ribbon, so SetControls has
    // moved the radio button. That alone must not request a switch.
    QCOMPARE(switched.count(), 0);
    // Escape is sent to a check box and not to the dialog, so the key has to travel from the
    // focused child up to the dialog as it does for a user.
    if (escape)
        QTest::keyClick(form.CheckConfirmExit(), Qt::Key_Escape);
    else
        QTest::mouseClick(form.ButtonCancel(), Qt::LeftButton);

    QVERIFY(!form.isVisible());
    QCOMPARE(form.result(), int(QDialog::Rejected));
    QCOMPARE(saved.count(), 0);
    QCOMPARE(switched.count(), 0);
    // The options are compared first because a difference there names the option. The byte
    // comparison then covers anything else in the file.
    CompareOptions(Stored(dir.path()), Defaults);
    QCOMPARE(FileBytes(settings.FileName()), file);
}

void TestSettingsAbout::settingsSaveStoresEveryOption_data()
{
    QTest::addColumn<Options>("before");
    QTest::addColumn<Options>("after");
    // Changed and Defaults are run in both directions, so each check box is once switched on and
    // once off, and the aapt path is once filled and once emptied.
    QTest::newRow("every option changed") << Defaults << Changed;
    QTest::newRow("and back") << Changed << Defaults;
    // Each option away from its neighbours' values catches two controls wired to each other's setting.
    QTest::newRow("mixed") << Defaults
                           << Options{false, true, false, true, true, RibbonTheme::Azure, QStringLiteral("aapt"), 45,
                                      256, QStringLiteral("de"), QStringLiteral("at")};
    // Saving without a change still closes the dialog as accepted and sends OptionsSaved once, but
    // requests no interface switch.
    QTest::newRow("unchanged") << Changed << Changed;
}

void TestSettingsAbout::settingsSaveStoresEveryOption()
{
    QFETCH(Options, before);
    QFETCH(Options, after);
    SettingsFolder dir;
    ScriptedPrompt prompt;
    Settings settings(dir.path());
    Store(settings, dir.path(), before);

    SettingsDialog form(settings);
    QSignalSpy saved(&form, &SettingsDialog::OptionsSaved);
    QSignalSpy switched(&form, &SettingsDialog::InterfaceSwitchRequested);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // The controls open with the stored options.
    CompareOptions(Shown(form, dir.path()), before);
    SetControls(form, dir.path(), after);
    QTest::mouseClick(form.ButtonSave(), Qt::LeftButton);

    QVERIFY(!form.isVisible());
    QCOMPARE(form.result(), int(QDialog::Accepted));
    CompareOptions(Stored(dir.path()), after);
    QCOMPARE(saved.count(), 1);
    // The interface is switched by Save, and only when it changed.
    QCOMPARE(switched.count(), before.Ribbon == after.Ribbon ? 0 : 1);
    // Rows that keep the interface have no signal to look at, and at(0) on an empty list is not
    // allowed. In the first row the ribbon goes from true to false, so the argument must be false;
    // in "mixed" it stays true and nothing is sent.
    if (!switched.isEmpty())
        QCOMPARE(switched.at(0).at(0).toBool(), after.Ribbon);
}

void TestSettingsAbout::settingsSaveThatCannotWriteKeepsDialogOpen()
{
    QTemporaryDir dir;
    // The settings live in a subfolder so that it can be deleted during the test while the
    // temporary folder around it remains.
    const QString folder = dir.filePath(QStringLiteral("gone"));
    QVERIFY(QDir().mkpath(folder));
    Settings settings(folder);
    ScriptedPrompt prompt;
    // The message has to be scripted before Save is clicked: mouseClick returns after the click
    // has been handled, so the box comes up within that call.
    prompt.ExpectMessage(QStringLiteral("Error"), QStringLiteral("Cannot save settings file"), QMessageBox::Ok);

    SettingsDialog form(settings);
    QSignalSpy saved(&form, &SettingsDialog::OptionsSaved);
    QSignalSpy switched(&form, &SettingsDialog::InterfaceSwitchRequested);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTest::mouseClick(form.CheckConfirmExit(), Qt::LeftButton, {}, QPoint(6, form.CheckConfirmExit()->height() / 2));
    // With the classic interface chosen, the zero switch count at the end shows that a failed save
    // holds back the interface request as well as OptionsSaved.
    QTest::mouseClick(form.RadioClassic(), Qt::LeftButton, {}, QPoint(6, form.RadioClassic()->height() / 2));
    // The folder of settings.xml vanishes: the file cannot be written.
    QVERIFY(QDir(folder).removeRecursively());
    QTest::mouseClick(form.ButtonSave(), Qt::LeftButton);

    QVERIFY2(prompt.Finished(), qPrintable(prompt.Report()));
    QCOMPARE(prompt.Messages().size(), 1);
    QVERIFY2(prompt.Messages().at(0).startsWith(QStringLiteral("Cannot save settings file")),
             qPrintable(prompt.Messages().at(0)));
    // The dialog stays open with the user's input, and neither signal is sent, so listeners do not
    // act on options that never reached the file.
    QVERIFY(form.isVisible());
    QCOMPARE(saved.count(), 0);
    QCOMPARE(switched.count(), 0);
}

void TestSettingsAbout::settingsUnusableValuesAreNamedAndNotStored_data()
{
    QTest::addColumn<QString>("aapt"); // relative to the folder
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("country");
    QTest::addColumn<QString>("message"); // a part of it
    QTest::addColumn<QString>("label");

    // Each row spoils one field and keeps the other two usable, so the message can be tied to that
    // field. The label column holds the object name of the QLabel that must show it.
    QTest::newRow("no aapt there") << "missing/aapt" << "en" << "us" << "no file at this path" << "LabelAaptError";
    // The folder exists, because SettingsFolder put aapt2 into it. A check for mere existence
    // would accept this path; it has to be a file.
    QTest::newRow("aapt is a folder") << "tools" << "en" << "us" << "no file at this path" << "LabelAaptError";
    QTest::newRow("a language name") << "aapt" << "English" << "us" << "such as \"en\"" << "LabelStoreError";
    // The ampersand and equals sign would start a further parameter if the language were placed
    // unescaped in a query string.
    QTest::newRow("a query in the language") << "aapt" << "en&x=1" << "us" << "such as \"en\"" << "LabelStoreError";
    QTest::newRow("a country of three letters") << "aapt" << "en" << "usa" << "two letters" << "LabelStoreError";
}

void TestSettingsAbout::settingsUnusableValuesAreNamedAndNotStored()
{
    QFETCH(QString, aapt);
    QFETCH(QString, language);
    QFETCH(QString, country);
    QFETCH(QString, message);
    QFETCH(QString, label);
    SettingsFolder dir;
    ScriptedPrompt prompt;
    Settings settings(dir.path());
    Store(settings, dir.path(), Defaults);
    const QByteArray file = FileBytes(settings.FileName());

    SettingsDialog form(settings);
    QSignalSpy saved(&form, &SettingsDialog::OptionsSaved);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    TypeInto(form.EditAapt(), QDir(dir.path()).filePath(aapt));
    TypeInto(form.EditStoreLanguage(), language);
    TypeInto(form.EditStoreCountry(), country);
    QTest::mouseClick(form.ButtonSave(), Qt::LeftButton);

    // Said under the field, in no box; the dialog stays and nothing is stored.
    auto *error = form.findChild<QLabel *>(label);
    // The label is found by object name, so renaming it in the dialog gives a null pointer. This
    // stops the test before the pointer is used.
    QVERIFY(error);
    QVERIFY(error->isVisibleTo(&form));
    QVERIFY2(error->text().contains(message), qPrintable(error->text()));
    QVERIFY(form.isVisible());
    QCOMPARE(saved.count(), 0);
    QCOMPARE(FileBytes(settings.FileName()), file);

    // Put right, the message goes as it is typed, and Save stores.
    TypeInto(form.EditAapt(), dir.dir.filePath(QStringLiteral("aapt")));
    TypeInto(form.EditStoreLanguage(), QStringLiteral("fr"));
    TypeInto(form.EditStoreCountry(), QStringLiteral("fr"));
    // Checked before the second Save: correcting the fields must be enough to hide the message.
    QVERIFY(!error->isVisibleTo(&form));
    QTest::mouseClick(form.ButtonSave(), Qt::LeftButton);
    // The same dialog is used again, which shows that a refused Save leaves it able to store
    // corrected values.
    QVERIFY(!form.isVisible());
    QCOMPARE(Stored(dir.path()).StoreLanguage, QStringLiteral("fr"));
    QCOMPARE(Stored(dir.path()).Aapt, QStringLiteral("aapt"));
    QVERIFY2(prompt.Finished(), qPrintable(prompt.Report()));
}

void TestSettingsAbout::settingsBrowseFillsTheAaptField()
{
    SettingsFolder dir;
    ScriptedPrompt prompt;
    Settings settings(dir.path());
    Store(settings, dir.path(), Defaults);
    // An absolute path, compared below with the field's text exactly as it was handed to the
    // prompt.
    const QString chosen = dir.dir.filePath(QStringLiteral("tools/aapt2"));
    prompt.ExpectFile(QStringLiteral("Select aapt executable"), chosen);

    SettingsDialog form(settings);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTest::mouseClick(form.ButtonBrowseAapt(), Qt::LeftButton);
    QCOMPARE(form.EditAapt()->text(), chosen);
    QVERIFY2(prompt.Finished(), qPrintable(prompt.Report()));
    // Chosen is not stored: Cancel keeps the old one.
    QTest::mouseClick(form.ButtonCancel(), Qt::LeftButton);
    // Defaults has no aapt, so an empty value means that browsing alone wrote nothing.
    QCOMPARE(Stored(dir.path()).Aapt, QString());
}

void TestSettingsAbout::settingsEveryOptionHasOneCaption()
{
    QTemporaryDir dir;
    ScriptedPrompt prompt;
    Settings settings(dir.path());
    SettingsDialog form(settings);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    // Maps each field to the texts of the labels that have it as buddy. A list is kept so that two
    // labels for one field are noticed instead of one replacing the other.
    QHash<QWidget *, QStringList> captions;
    for (QLabel *label : form.findChildren<QLabel *>()) {
        // Labels without a buddy caption no field and are left out.
        if (label->buddy())
            captions[label->buddy()] << label->text();
    }
    QStringList all;
    // A box or a radio button is its own caption; every other field has one label.
    for (QAbstractButton *button : form.findChildren<QAbstractButton *>()) {
        // Push buttons and tool buttons start actions and hold no option, so they are skipped.
        if (!qobject_cast<QCheckBox *>(button) && !qobject_cast<QRadioButton *>(button))
            continue;
        QVERIFY2(!button->text().isEmpty() && !captions.contains(button), qPrintable(button->objectName()));
        // The mnemonic mark is removed before comparing; otherwise "&Save" and "S&ave" would count
        // as different captions.
        all << button->text().remove(QLatin1Char('&'));
    }
    const QList<QWidget *> fields{form.ComboTheme(), form.EditAapt(), form.SpinAaptTimeout(), form.SpinScanJobs(),
                                  form.EditStoreLanguage(), form.EditStoreCountry()};
    for (QWidget *field : fields) {
        // For a field without a label, value() gives an empty list, so this check fails before
        // first() is called on it.
        QCOMPARE(captions.value(field).size(), 1);
        all << captions.value(field).first().remove(QLatin1Char('&'));
    }
    // With each of the six fields found above, an equal size means that no label is attached to
    // any other widget.
    QCOMPARE(captions.size(), fields.size());
    // No two options share a caption.
    QCOMPARE(QSet<QString>(all.cbegin(), all.cend()).size(), all.size());
    // The window fits its captions: none is cut.
    for (QLabel *label : form.findChildren<QLabel *>()) {
        // A hidden label may not have been laid out, and a wrapping label can be narrower than its
        // size hint without losing text, so neither is measured.
        if (label->isVisibleTo(&form) && !label->wordWrap())
            QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(label->text()));
    }
}

void TestSettingsAbout::aboutShowsNameAndVersion_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("nameLine");
    QTest::newRow("filled at start") << QStringLiteral("0.7.13.927") << QStringLiteral("Quillbox 0.7.13.927");
    // With an empty ProgramVersion the dialog falls back to the version the build was configured
    // with.
    QTest::newRow("not yet filled") << QString()
                                    << QStringLiteral("Quillbox ") + QStringLiteral(QUILLBOX_PROJECT_VERSION);
}

void TestSettingsAbout::aboutShowsNameAndVersion()
{
    QFETCH(QString, version);
    QFETCH(QString, nameLine);
    // ProgramVersion is shared by the whole program, so it is set before the dialog reads it and
    // cleared again at the end for the tests that follow.
    ProgramVersion = version;
    AboutDialog about;
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));

    QCOMPARE(about.LabelPrgName()->text(), nameLine);
    QVERIFY(about.LabelPrgName()->font().bold());
    // The build's own home page, which may be none.
    QCOMPARE(AboutDialog::BuiltInHomePage(), QStringLiteral(QUILLBOX_TEST_HOME_PAGE));
    QCOMPARE(about.LabelURL()->text(), AboutDialog::BuiltInHomePage());
    // The size is taken in device-independent pixels: on a display with a scale of 2 the picture
    // may hold 96 by 96 pixels and still count as 48 by 48.
    QCOMPARE(about.ImageIcon()->pixmap().deviceIndependentSize().toSize(), QSize(48, 48));
    QVERIFY(about.width() >= 406 && about.height() >= 336);
    ProgramVersion.clear();
}

void TestSettingsAbout::aboutShowsTheHomePageOnlyWhenThereIsOne_data()
{
    QTest::addColumn<QString>("homePage");
    QTest::newRow("none") << QString();
    QTest::newRow("a home page") << QStringLiteral("https://quillbox.example.net/");
}

void TestSettingsAbout::aboutShowsTheHomePageOnlyWhenThereIsOne()
{
    QFETCH(QString, homePage);
    ScriptedPrompt prompt;
    AboutDialog about(nullptr, homePage);
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    // isVisible is true only while the window itself is shown, so this has to come after the wait
    // for exposure.
    QCOMPARE(about.LabelURL()->isVisible(), !homePage.isEmpty());
    QCOMPARE(about.LabelURL()->text(), homePage);
    // The link reads on the page.
    QVERIFY(ContrastRatio(about.LabelURL()->palette().color(QPalette::WindowText),
                          about.Page()->palette().color(QPalette::Window)) >= 4.5);
    // Nothing else on the page names an address.
    for (const QLabel *label : about.findChildren<QLabel *>())
        QVERIFY2(label == about.LabelURL() || !label->text().contains(QStringLiteral("://")), qPrintable(label->text()));
    // Return must close the dialog even when a link is present, and must not follow it, which the
    // empty list of opened addresses confirms.
    QTest::keyClick(&about, Qt::Key_Return);
    QVERIFY(!about.isVisible());
    QVERIFY(prompt.OpenedUrls().isEmpty());
}

void TestSettingsAbout::aboutLinkOpensThroughPromptAndUnderlinesOnHover()
{
    ScriptedPrompt prompt;
    const QString homePage = QStringLiteral("https://quillbox.example.net/");
    AboutDialog about(nullptr, homePage);
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    QLabel *link = about.LabelURL();
    QCOMPARE(link->cursor().shape(), Qt::PointingHandCursor);

    QVERIFY(!link->font().underline());
    // The events are built and sent by hand, so the result does not depend on where the real
    // pointer is. A QEnterEvent takes the same point three times: relative to the link, to the
    // window and to the screen.
    QEnterEvent enter(QPointF(2, 2), link->mapTo(&about, QPointF(2, 2)), link->mapToGlobal(QPointF(2, 2)));
    QApplication::sendEvent(link, &enter);
    QVERIFY(link->font().underline());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(link, &leave);
    QVERIFY(!link->font().underline());

    QTest::mouseClick(link, Qt::LeftButton);
    // Comparing the whole list also fails if one click opens the address twice.
    QCOMPARE(prompt.OpenedUrls(), QStringList{homePage});
    QVERIFY(about.isVisible());
}

void TestSettingsAbout::aboutClosesOnEscapeAndMarginClickOnly_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("closes");
    QTest::newRow("Escape") << QStringLiteral("escape") << true;
    QTest::newRow("Close") << QStringLiteral("close") << true;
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
        // The key goes to the licence text, which could keep it for itself; the dialog must close
        // even when that field has the focus.
        QTest::keyClick(about.MemoLicences(), Qt::Key_Escape);
    } else if (action == QLatin1String("close")) {
        QTest::mouseClick(about.ButtonClose(), Qt::LeftButton);
    } else if (action == QLatin1String("margin")) {
        // The two checks make sure that this point, 3 pixels from the left edge, belongs to the
        // dialog itself. If a layout change put a widget there, the click would no longer test the
        // margin.
        const QPoint margin(3, about.height() / 2);
        QVERIFY(!about.Page()->geometry().contains(margin));
        QCOMPARE(about.childAt(margin), nullptr);
        QTest::mouseClick(&about, Qt::LeftButton, {}, margin);
    } else if (action == QLatin1String("page")) {
        QTest::mouseClick(about.Page(), Qt::LeftButton, {}, QPoint(3, 3));
    } else if (action == QLatin1String("name")) {
        QTest::mouseClick(about.LabelPrgName(), Qt::LeftButton);
    } else {
        // A QPlainTextEdit receives its mouse events on the viewport, so the click is sent there
        // and not to the outer frame.
        QTest::mouseClick(about.MemoLicences()->viewport(), Qt::LeftButton);
    }
    QCOMPARE(!about.isVisible(), closes);
    QVERIFY(prompt.OpenedUrls().isEmpty());
}

void TestSettingsAbout::aboutShowsLicenceAndAcknowledgements()
{
    // Read from the source folder at run time, so the licence text shown by the dialog has to
    // follow any change to that file.
    QFile licence(QStringLiteral(QUILLBOX_SOURCE_DIR "/LICENSE"));
    QVERIFY(licence.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(licence.readAll());
    QVERIFY(text.startsWith(QStringLiteral("Mozilla Public License Version 2.0")));

    AboutDialog about;
    QCOMPARE(AboutDialog::LicenceText(), text);
    // toPlainText separates lines with a single line feed, so the comparison also requires the
    // file to use such line ends.
    QCOMPARE(about.MemoLicences()->toPlainText(), text);
    QVERIFY(about.MemoLicences()->isReadOnly());
    QVERIFY(about.MemoAcknowledgements()->isReadOnly());

    const QString thanks = about.MemoAcknowledgements()->toPlainText();
    // Besides the names of the components, two full acknowledgement phrases are required;
    // rewording either in the dialog fails here, and the message shows the missing text.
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
    // Sorted by width, so the check does not depend on the order in which the icon lists its
    // sizes.
    std::sort(sizes.begin(), sizes.end(), [](QSize a, QSize b) { return a.width() < b.width(); });
    // The list must match exactly: an additional size fails just as a missing one does. The
    // pictures are then requested at a ratio of 1.0, which keeps their pixel size equal to the
    // size asked for on scaled displays.
    QCOMPARE(sizes, (QList<QSize>{{16, 16}, {22, 22}, {24, 24}, {32, 32}, {48, 48}, {64, 64}, {128, 128}, {256, 256}}));
    // Each size is a real picture, not an empty entry.
    for (const QSize size : sizes)
        QCOMPARE(icon.pixmap(size, 1.0).size(), size);
    QCOMPARE(ApplicationId(), QStringLiteral("org.quillbox.Quillbox"));
}

// Supplies main with a QApplication, which widgets need. The moc output is included below because
// the class with Q_OBJECT is declared in a source file and not in a header.
QTEST_MAIN(TestSettingsAbout)
#include "tst_settings_about.moc"
