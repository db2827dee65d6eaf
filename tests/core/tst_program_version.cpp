#include "common/program_version.h"

#include <QRegularExpression>
#include <QTest>

class TestProgramVersion : public QObject
{
    Q_OBJECT

private slots:
    void programVersion();
};

void TestProgramVersion::programVersion()
{
    LoadProgramVersion();
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+\\.\\d+$")).match(ProgramVersion).hasMatch(),
             qPrintable(ProgramVersion));
}

QTEST_GUILESS_MAIN(TestProgramVersion)
#include "tst_program_version.moc"
