#include "catalogue/unit_loadapk.h"

#include "catalogue/badging.h"
#include "catalogue/datamodule_main.h"
#include "common/errors.h"
#include "common/sqlite_db.h"

#include <QFileInfo>

namespace {

const int MaxReadsOfChangingFile = 3;

} // namespace

TThreadLoadApk::TThreadLoadApk(const QString &folder, bool recurse, TDataModuleMain &catalogue,
                               const QString &aaptLocation, bool useMD5, int aaptTimeout, QObject *parent)
    : TWorkerThread(parent), m_folder(folder), m_recurse(recurse), m_catalogue(catalogue),
      m_aaptLocation(aaptLocation), m_useMD5(useMD5), m_aaptTimeout(aaptTimeout)
{
}

void TThreadLoadApk::ReportProgress()
{
    emit OnProgress(m_index, m_total, m_currentFile, m_failed);
}

void TThreadLoadApk::Execute()
{
    if (!QFileInfo(m_folder).isDir())
        return;
    QStringList files = TDataModuleMain::ListApkFiles(m_folder, m_recurse, &m_skippedFiles);
    m_total = int(files.size());
    m_listed = true;
    ReportProgress();
    while (!Terminated() && m_index < files.size()) {
        ProcessFile(files.at(m_index));
        m_currentFile = files.at(m_index);
        ReportProgress();
        ++m_index;
    }
    // Files removed or renamed since the catalogue opened are no longer
    // present, so the list after the scan never shows a file that is gone.
    m_catalogue.RefreshFileExists();
}

void TThreadLoadApk::Ended()
{
    // The closing report, also after an error; a folder that is not there gets none.
    if (m_listed)
        ReportProgress();
}

void TThreadLoadApk::ProcessFile(const QString &filePath)
{
    m_failReason.clear();
    if (m_catalogue.IsFileUnchanged(filePath, m_useMD5)) {
        m_failed = false;
        return;
    }
    // A problem of this one file makes it a failed file and the scan goes on;
    // an error of the catalogue itself (or of starting the tool) ends the scan.
    const auto fail = [this](const QString &reason) {
        m_failed = true;
        m_failReason = reason;
    };
    // A file that keeps changing under the tool (still being written) is
    // failed after a few reads; the next scan takes it.
    for (int attempt = 1;; ++attempt) {
        try {
            const TFileStamp stamp = TFileStamp::Of(filePath);
            const QStringList lines = RunBadging(m_aaptLocation, filePath, m_aaptTimeout, CancelCheck());
            if (lines.isEmpty()) {
                // A file whose tool run was cancelled is not a failed file: it was not read.
                if (Terminated())
                    m_failed = false;
                else
                    fail(QStringLiteral("aapt printed nothing: not a package it can read"));
                return;
            }
            m_catalogue.StoreBadging(filePath, lines, stamp, {m_aaptLocation, m_aaptTimeout, CancelCheck()});
        } catch (const TFileChangedError &e) {
            // Cancelled before it was read again: not read, so not failed.
            if (Terminated()) {
                m_failed = false;
                return;
            }
            if (attempt < MaxReadsOfChangingFile && QFileInfo::exists(filePath))
                continue;
            fail(e.message());
            return;
        } catch (const TFileError &e) {
            fail(e.message());
            return;
        } catch (const Sqlite::TSqliteError &) {
            throw;
        } catch (const TQuillboxError &) {
            // A file removed while it was being read is a failed file, not the end of the scan.
            if (QFileInfo::exists(filePath))
                throw;
            fail(QStringLiteral("the file was removed while it was read"));
            return;
        }
        m_failed = false;
        return;
    }
}
