#pragma once

#include "palette/QuickCommand.h"

#include <QList>
#include <QString>

#include <optional>

namespace tessarine::palette {

// Arithmetic over + - * / ^ and parentheses on doubles. None when the text is not a whole expression,
// is longer than 60 characters once its spaces are gone, or its value is not finite.
std::optional<QString> evaluateArithmetic(const QString& text);

// "5 km to m" (searched anywhere in the text) gives one pair; "5 km" gives one pair per other unit of
// its kind. Lengths, temperatures and masses; a leading minus sign belongs to the amount.
QList<ConversionPair> unitConversions(const QString& text);
QList<ConversionPair> singleUnitConversions(const QString& unitWord, double amount);
std::optional<QString> convertLength(double amount, const QString& from, const QString& to);
std::optional<QString> convertTemperature(double amount, const QString& from, const QString& to);
std::optional<QString> convertMass(double amount, const QString& from, const QString& to);

// Whole values below 1e10 as integers, others with four significant digits.
QString formatUnitValue(double value);
// A double's shortest round-trip text with ".0" after a whole number ("5.0", "2.5").
QString formatDoubleDescription(double value);

} // namespace tessarine::palette
