#pragma once

#include "core/Value.h"

#include <QChar>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace erp {

/// The module's own number and date settings; never the operating system's locale.
struct FormatSettings
{
    QChar decimalSeparator = QLatin1Char(',');
    QChar thousandSeparator = QLatin1Char('.');
    /// Short date in the platform's mask letters (d, m, y; h, n, s for time).
    QString shortDateFormat = QStringLiteral("dd/mm/yyyy");
    QString longDateFormat = QStringLiteral("dddd, d 'de' mmmm 'de' yyyy");
    QString longTimeFormat = QStringLiteral("hh:nn:ss");
    QString shortTimeFormat = QStringLiteral("hh:nn");
    QChar dateSeparator = QLatin1Char('/');
    QChar timeSeparator = QLatin1Char(':');
    QString timeAmString = QStringLiteral("AM");
    QString timePmString = QStringLiteral("PM");
    /// Names of the module's regional settings (Brazilian Portuguese), Sunday first / January first.
    QStringList shortDayNames = {QStringLiteral("dom"),
                                 QStringLiteral("seg"),
                                 QStringLiteral("ter"),
                                 QStringLiteral("qua"),
                                 QStringLiteral("qui"),
                                 QStringLiteral("sex"),
                                 QStringLiteral("sáb")};
    QStringList longDayNames = {QStringLiteral("domingo"),
                                QStringLiteral("segunda-feira"),
                                QStringLiteral("terça-feira"),
                                QStringLiteral("quarta-feira"),
                                QStringLiteral("quinta-feira"),
                                QStringLiteral("sexta-feira"),
                                QStringLiteral("sábado")};
    QStringList shortMonthNames = {QStringLiteral("jan"),
                                   QStringLiteral("fev"),
                                   QStringLiteral("mar"),
                                   QStringLiteral("abr"),
                                   QStringLiteral("mai"),
                                   QStringLiteral("jun"),
                                   QStringLiteral("jul"),
                                   QStringLiteral("ago"),
                                   QStringLiteral("set"),
                                   QStringLiteral("out"),
                                   QStringLiteral("nov"),
                                   QStringLiteral("dez")};
    QStringList longMonthNames = {QStringLiteral("janeiro"),
                                  QStringLiteral("fevereiro"),
                                  QStringLiteral("março"),
                                  QStringLiteral("abril"),
                                  QStringLiteral("maio"),
                                  QStringLiteral("junho"),
                                  QStringLiteral("julho"),
                                  QStringLiteral("agosto"),
                                  QStringLiteral("setembro"),
                                  QStringLiteral("outubro"),
                                  QStringLiteral("novembro"),
                                  QStringLiteral("dezembro")};

    bool operator==(const FormatSettings &) const = default;
};

/// The module-wide settings every window and report formats with.
FormatSettings &formatSettings();

/// Formats a number by a display mask of the platform's rules: up to three sections separated by
/// ';' (positive; negative; zero), '0' a digit always shown, '#' a digit shown when significant,
/// '.' the decimal point, ',' anywhere in the integer part turns on thousands grouping, '%' and
/// any other character or "quoted"/'quoted' text literal. A negative value formatted by the first
/// section gets a leading '-'. Rounds half away from zero. An empty mask gives the general form.
QString formatFloat(const QString &mask, double value);

/// General text of a real (up to 15 significant digits, decimal separator of the settings).
QString floatToStr(double value);

/// Formats a date-time by the platform's date mask letters: d dd ddd dddd, m mm mmm mmmm, yy yyyy,
/// h hh, n nn (minutes), s ss, z zzz, am/pm, '/' the date separator, ':' the time separator,
/// quoted text literal. "c" or an empty mask: short date, plus the time when it is not midnight.
QString formatDateTime(const QString &mask, const QDateTime &value);

/// A value's display text by mask: numbers through formatFloat, date-times through formatDateTime,
/// text as it is, null empty.
QString formatValue(const Value &value, const QString &mask);

/// Parses a number typed with the module's separators ("1.234,56"); false when it is not one.
bool parseFloat(const QString &text, double &out);

/// The text with the letters a to z upper-cased and every other character, accented letters
/// included, as it was.
QString upperAscii(QString text);

} // namespace erp
