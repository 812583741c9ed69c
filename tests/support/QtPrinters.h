/*
 * Prints Qt values to a stream for test messages: strings and byte arrays in quotes, so an empty
 * one still shows, a URL as bare text, a point as (3, -4).
 */
#pragma once

#include <QByteArray>
#include <QPoint>
#include <QString>
#include <QUrl>

#include <ostream>

// Readable values in GoogleTest's failure messages (found by argument-dependent lookup).
inline void PrintTo(const QString& value, std::ostream* out)
{
    *out << '"' << value.toStdString() << '"';
}

inline void PrintTo(const QByteArray& value, std::ostream* out)
{
    *out << '"' << value.toStdString() << '"';
}

inline void PrintTo(const QUrl& value, std::ostream* out)
{
    *out << value.toString().toStdString();
}

inline void PrintTo(const QPoint& value, std::ostream* out)
{
    *out << '(' << value.x() << ", " << value.y() << ')';
}
