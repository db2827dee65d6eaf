#include "mainwindow/app_list_model.h"
#include "mainwindow/main_window.h"
#include "renaming/rename_fields.h"
#include "stores.h"
#include "gui/scripted_prompt.h"

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

// The desktop program under a translation compiled from a small German .ts: each
// way a text reaches the screen (a window's tr(), the actions' tr() without a
// QObject, a free function's translate() with an argument, a title from a table of
// texts marked for translation) shows the German text,
// and a text the translation lacks stays English.
class TestTranslation : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        QVERIFY2(m_translator.load(QStringLiteral(QUILLBOX_TEST_QM)), QUILLBOX_TEST_QM);
        QVERIFY(QCoreApplication::installTranslator(&m_translator));
    }

    void cleanup() { QCoreApplication::removeTranslator(&m_translator); }

    void mainWindowShowsTranslatedTexts()
    {
        QTemporaryDir work;
        QVERIFY(work.isValid());
        const ScriptedPrompt prompt;
        Stores stores(work.path());
        MainWindow form(stores);

        const auto *operations = form.findChild<QMenu *>(QStringLiteral("MenuOperations"));
        QVERIFY(operations);
        QCOMPARE(operations->title(), QStringLiteral("&Vorgänge"));
        const auto *file = form.findChild<QMenu *>(QStringLiteral("MenuFile"));
        QVERIFY(file);
        QCOMPARE(file->title(), QStringLiteral("&File"));

        auto *scan = form.findChild<QAction *>(QStringLiteral("AcScanApkDir"));
        QVERIFY(scan);
        QCOMPARE(scan->text(), QStringLiteral("APK-Ordner &einlesen..."));
        // The tooltip is the translated caption, without its mnemonic and "...".
        QCOMPARE(scan->toolTip(), QStringLiteral("APK-Ordner einlesen"));

        const auto *grid = form.findChild<QTableView *>(QStringLiteral("GridMain"));
        QVERIFY(grid);
        QCOMPARE(grid->model()->headerData(AppListModel::ColumnOf(AppColumn::AppName), Qt::Horizontal).toString(),
                 QStringLiteral("App-Name"));
        // The settings keep naming the column in English.
        QCOMPARE(AppListModel::ColumnTitle(AppListModel::ColumnOf(AppColumn::AppName)), QStringLiteral("App Name"));

        auto *refresh = form.findChild<QAction *>(QStringLiteral("AcRefresh"));
        QVERIFY(refresh);
        refresh->trigger();
        const auto *listCount = form.findChild<QLabel *>(QStringLiteral("LabelApkListCount"));
        QVERIFY(listCount);
        QCOMPARE(listCount->text(), QStringLiteral("APK-Dateien in der Liste: 0"));
    }

    void freeFunctionTextIsTranslated()
    {
        QCOMPARE(ManualFileNameError(QString()), QStringLiteral("Der Dateiname ist leer."));
    }

private:
    QTranslator m_translator;
};

QTEST_MAIN(TestTranslation)
#include "tst_translation.moc"
