#pragma once

#include <QString>

// The store details of one package as the fetch worker hands them over.
struct StoreInfo
{
    QString PackageName;
    QString Label;
    QString RatingValue;
    QString RatingCount;
    QString Price;
    QString CurrentVersion;
    QString Installs;
    QString LargeIcon;
    QString Size;
    QString Description;
    QString OriginalHTML;
    QString Developer;
    // Unix time of the store's last update; 0 when the page names none.
    qint64 Updated = 0;
    QString ContentRating;
    qint32 Category = -1;
    bool ReplaceExisting = false;
};
