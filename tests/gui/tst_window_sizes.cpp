// The main window's size and place on the screen it starts on. CTest runs
// this suite on the offscreen platform's 800 x 600 screen, on 1366 x 768,
// and on 1366 x 768 at QT_SCALE_FACTOR=2 (683 x 384 logical pixels).
#include "details/details_window.h"
#include "mainwindow/app_list_view.h"
#include "mainwindow/main_actions.h"
#include "renaming/mass_rename_dialog.h"
#include "main_window_fixture.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTest>
#include <QTimer>

class TestWindowSizes : public QObject, protected MainWindowFixture
{
    Q_OBJECT

private slots:
    void init() { InitFixture(); }
    void cleanup()
    {
        if (m_prompt)
            QVERIFY2(m_prompt->Finished(), qPrintable(m_prompt->Report()));
        ResetFixture();
    }

    void firstStartTakesTwoThirdsCentred();
    void minimumFitsSmallScreens();
    void defaultColumnsFitWithoutScrolling();
    void sizeAndPlaceKeptByDefault();
    void otherWindowsFitTheScreen();

private:
    QRect Screen() const { return QGuiApplication::primaryScreen()->availableGeometry(); }
};

void TestWindowSizes::firstStartTakesTwoThirdsCentred()
{
    WriteSettings(Listing::None);
    QVERIFY(Open());
    const QRect screen = Screen();
    const QRect placed = m_form->frameGeometry();
    QVERIFY2(screen.contains(placed), qPrintable(QStringLiteral("%1x%2 on %3x%4")
                                                      .arg(placed.width()).arg(placed.height())
                                                      .arg(screen.width()).arg(screen.height())));
    // Two thirds, or more where the surface needs it (a small screen).
    QVERIFY(m_form->width() >= screen.width() * 2 / 3);
    QVERIFY(m_form->height() >= screen.height() * 2 / 3);
    if (screen.width() >= 1280)
        QCOMPARE(m_form->size(), screen.size() * 2 / 3);
    QVERIFY(std::abs(placed.center().x() - screen.center().x()) <= 1);
    QVERIFY(std::abs(placed.center().y() - screen.center().y()) <= 1);
}

void TestWindowSizes::minimumFitsSmallScreens()
{
    WriteSettings(Listing::None);
    QVERIFY(Open());
    // Room for a frame and a panel on 800 x 600, and never more than the screen.
    const QSize minimum = m_form->minimumSize();
    QVERIFY2(minimum.width() <= 790 && minimum.height() <= 540,
             qPrintable(QStringLiteral("%1x%2").arg(minimum.width()).arg(minimum.height())));
    QVERIFY(minimum.width() <= Screen().width() && minimum.height() <= Screen().height());
    m_form->resize(minimum);
    QTRY_COMPARE(m_form->size(), minimum);
    QVERIFY(Screen().contains(m_form->frameGeometry()));
}

void TestWindowSizes::defaultColumnsFitWithoutScrolling()
{
    // Long labels and names: sized to their contents, the columns would be
    // wider than any of the screens.
    for (int i = 1; i <= 3; ++i) {
        ApkRecipe recipe;
        recipe.package = QStringLiteral("org.example.a.package.name.of.some.length.number%1").arg(i);
        recipe.label = QStringLiteral("An application label long enough to need its column's room, number %1").arg(i);
        recipe.icon = ApkRecipe::NoIcon;
        BuildApk(QDir(ApkFolder()).filePath(QStringLiteral("a-file-name-that-is-long-as-well-version-%1.apk").arg(i)),
                 recipe);
    }
    WriteSettings(Listing::ApkFolder);
    QVERIFY(Open());
    AppListView *grid = m_form->Grid();
    QTRY_COMPARE(grid->model()->rowCount(), 3);
    QHeaderView *header = grid->horizontalHeader();
    QCOMPARE(grid->horizontalScrollBar()->maximum(), 0);
    QVERIFY(header->length() <= grid->viewport()->width());
    // Also once a longer list brings the vertical scroll bar.
    const int bar = grid->verticalScrollBar()->isVisible()
                        ? 0
                        : grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grid->verticalScrollBar());
    QVERIFY(header->length() + bar <= grid->viewport()->width());
    // Every default column is there, none narrower than its title where the
    // titles fit (not on 683 pixels).
    QCOMPARE(grid->ShownColumnTitles().size(), 9);
    int titles = 0;
    for (int logical = 0; logical < header->count(); ++logical)
        titles += header->isSectionHidden(logical) ? 0 : header->sectionSizeHint(logical);
    for (int logical = 0; logical < header->count(); ++logical) {
        if (!header->isSectionHidden(logical) && titles <= grid->viewport()->width())
            QVERIFY(header->sectionSize(logical) >= header->sectionSizeHint(logical));
    }
}

void TestWindowSizes::sizeAndPlaceKeptByDefault()
{
    WriteSettings(Listing::None);
    QVERIFY(Open());
    // The smallest window, moved to the middle of the room it leaves.
    const QRect screen = Screen();
    const QRect frame = m_form->frameGeometry();
    const QPoint inner = m_form->geometry().topLeft() - frame.topLeft();
    const QSize room = screen.size() - (frame.size() - m_form->size()) - m_form->minimumSize();
    const QRect wanted(screen.topLeft() + inner + QPoint(room.width() / 2, room.height() / 2), m_form->minimumSize());
    m_form->setGeometry(wanted);
    QTRY_COMPARE(m_form->geometry(), wanted);
    Close();

    QVERIFY(Open());
    QCOMPARE(m_form->geometry(), wanted);
}

void TestWindowSizes::otherWindowsFitTheScreen()
{
    ApkRecipe recipe;
    recipe.icon = ApkRecipe::NoIcon;
    BuildApk(QDir(ApkFolder()).filePath(QStringLiteral("a.apk")), recipe);
    WriteSettings(Listing::ApkFolder);
    QVERIFY(Open());
    QTRY_COMPARE(m_form->Grid()->model()->rowCount(), 1);
    const QRect screen = Screen();

    m_form->Actions().AcViewDetails->trigger();
    DetailsWindow *details = m_form->FormAppInfo();
    QVERIFY(QTest::qWaitForWindowExposed(details));
    QVERIFY2(screen.contains(details->frameGeometry()),
             qPrintable(QStringLiteral("%1x%2").arg(details->frameGeometry().width()).arg(details->frameGeometry().height())));
    details->close();

    // Its own size: kept on the screen once it shows.
    bool shown = false;
    bool fits = false;
    QTimer::singleShot(0, m_form.get(), [&] {
        if (auto *dialog = qobject_cast<MassRenameDialog *>(QApplication::activeModalWidget())) {
            shown = true;
            fits = QTest::qWaitFor([&] { return screen.contains(dialog->frameGeometry()); }, 2000);
            dialog->reject();
        }
    });
    m_form->Actions().AcMassRename->trigger();
    QVERIFY(shown);
    QVERIFY(fits);
}

QTEST_MAIN(TestWindowSizes)
#include "tst_window_sizes.moc"
