#pragma once

// A plain list standing in for the main window's, with the scripted prompt that answers the
// windows' boxes and records what they hand to the browser and the clipboard.

#include "common/app_selection.h"
#include "gui/scripted_prompt.h"

#include <QProcess>
#include <algorithm>
#include <optional>
#include <QStringList>
#include <QWidget>

class ListSelection : public AppSelection
{
public:
    explicit ListSelection(AppRows apps = {}) : Apps(std::move(apps)) {}

    bool HasApps() const override { return !Apps.isEmpty(); }
    std::optional<AppRow> SelectedApp() const override
    {
        if (Current < 0 || Current >= Apps.size())
            return std::nullopt;
        return Apps.at(Current);
    }
    void SelectFirstApp() override { Current = 0; }
    void SelectLastApp() override { Current = static_cast<int>(Apps.size()) - 1; }
    void SelectNextApp() override { Current = std::min(Current + 1, static_cast<int>(Apps.size()) - 1); }
    void SelectPreviousApp() override { Current = std::max(Current - 1, 0); }
    bool IsFirstAppSelected() const override { return Current == 0; }
    bool IsLastAppSelected() const override { return Current == Apps.size() - 1; }
    void UpdateAppInList(const AppRow &app) override
    {
        for (AppRow &row : Apps)
            if (row.Id == app.Id)
                row = app;
    }
    void ReloadList() override {}

    AppRows Apps;
    int Current = 0;
};

// What zbarimg reads from the image file; empty when it finds no code.
inline QString DecodeQr(const QString &imageFile)
{
    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), imageFile});
    if (!zbar.waitForFinished(30000))
        return {};
    return QString::fromUtf8(zbar.readAllStandardOutput()).trimmed();
}

// Saves the window as a PNG into QUILLBOX_SHOTS_DIR when it is set, for a look at the layout.
inline void SaveShot(QWidget &window, const QString &name)
{
    const QString dir = qEnvironmentVariable("QUILLBOX_SHOTS_DIR");
    if (!dir.isEmpty())
        window.grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}
