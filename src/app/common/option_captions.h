#pragma once

#include <QCoreApplication>
#include <QString>

// The caption of each option: one text wherever the option shows (the
// settings dialog, the ribbon's Options tab), so that an option never goes by
// two names; its letter is free in both windows.
namespace OptionCaptions {

inline constexpr const char *AlternateRowColors = QT_TRANSLATE_NOOP("OptionCaptions", "&Alternate Row Colors");
inline constexpr const char *RememberWinPos = QT_TRANSLATE_NOOP("OptionCaptions", "&Remember Window Positions");
inline constexpr const char *UseMD5 = QT_TRANSLATE_NOOP("OptionCaptions", "Use &MD5 for File Scan");
inline constexpr const char *UseMD5Hint = QT_TRANSLATE_NOOP(
    "OptionCaptions", "A file counts as changed when its MD5 sum differs, not its date: slower, more reliable.");
inline constexpr const char *ConfirmExit = QT_TRANSLATE_NOOP("OptionCaptions", "Confirm &Exit");

} // namespace OptionCaptions

inline QString OptionCaption(const char *caption)
{
    return QCoreApplication::translate("OptionCaptions", caption);
}
