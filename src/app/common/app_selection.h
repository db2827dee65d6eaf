#pragma once

#include "catalogue/app_row.h"

#include <optional>

// What the details, screenshot and rename windows need of the main window's
// list: the selected app, moving the selection, and taking back a changed
// record. The main window implements it; tests can give a plain list.
class AppSelection
{
public:
    virtual ~AppSelection() = default;

    virtual bool HasApps() const = 0;
    // None on an empty list.
    virtual std::optional<AppRow> SelectedApp() const = 0;
    virtual void SelectFirstApp() = 0;
    virtual void SelectLastApp() = 0;
    virtual void SelectNextApp() = 0;
    virtual void SelectPreviousApp() = 0;
    virtual bool IsFirstAppSelected() const = 0;
    virtual bool IsLastAppSelected() const = 0;
    // A single-file rename's result: the row of its Id takes the file fields,
    // every row of its package the store fields.
    virtual void UpdateAppInList(const AppRow &app) = 0;
    // Reload the list from the catalogue (after renames, fetches, moves).
    virtual void ReloadList() = 0;
};
