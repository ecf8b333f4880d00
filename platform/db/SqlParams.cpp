#include "SqlParams.h"

namespace erp::db {

namespace {

bool isIdentStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_');
}

bool isIdentPart(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

bool isNameStart(QChar c)
{
    return isIdentStart(c) || c.isDigit();
}

bool isNamePart(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$')
           || c == QLatin1Char('#');
}

/// Index just past a quoted run that opens at `i` with `quote`; a doubled quote stays inside.
/// With `backslash` a backslash escapes the next character (E'...' strings).
qsizetype skipQuoted(const QString &s, qsizetype i, QChar quote, bool backslash)
{
    const qsizetype n = s.size();
    ++i;
    while (i < n) {
        const QChar c = s.at(i);
        if (backslash && c == QLatin1Char('\\')) {
            i += 2;
            continue;
        }
        if (c == quote) {
            if (i + 1 < n && s.at(i + 1) == quote) {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    return n;
}

/// Index just past a block comment opening at `i`; PostgreSQL nests them.
qsizetype skipBlockComment(const QString &s, qsizetype i)
{
    const qsizetype n = s.size();
    int depth = 0;
    while (i < n) {
        if (s.at(i) == QLatin1Char('/') && i + 1 < n && s.at(i + 1) == QLatin1Char('*')) {
            ++depth;
            i += 2;
        } else if (s.at(i) == QLatin1Char('*') && i + 1 < n && s.at(i + 1) == QLatin1Char('/')) {
            i += 2;
            if (--depth == 0)
                return i;
        } else {
            ++i;
        }
    }
    return n;
}

/// The `$tag$` opening at `i`, or empty when `$` does not open a dollar-quoted body there
/// (`$1` is a positional parameter, and a `$` inside a word belongs to the word).
QString dollarTag(const QString &s, qsizetype i)
{
    if (i > 0 && isIdentPart(s.at(i - 1)))
        return {};
    qsizetype j = i + 1;
    const qsizetype n = s.size();
    if (j < n && s.at(j) == QLatin1Char('$'))
        return QStringLiteral("$$");
    if (j >= n || !isIdentStart(s.at(j)))
        return {};
    while (j < n && (s.at(j).isLetterOrNumber() || s.at(j) == QLatin1Char('_')))
        ++j;
    if (j < n && s.at(j) == QLatin1Char('$'))
        return s.mid(i, j - i + 1);
    return {};
}

} // namespace

ParsedSql parseSqlParams(const QString &sql)
{
    ParsedSql out;
    out.sql.reserve(sql.size());
    QStringList folded; // upper-case names, parallel to out.names
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql.at(i);
        qsizetype end = i + 1;
        if (c == QLatin1Char('\'')) {
            const bool escaped = i > 0
                                 && (sql.at(i - 1) == QLatin1Char('E')
                                     || sql.at(i - 1) == QLatin1Char('e'))
                                 && (i < 2 || !isIdentPart(sql.at(i - 2)));
            end = skipQuoted(sql, i, c, escaped);
        } else if (c == QLatin1Char('"')) {
            end = skipQuoted(sql, i, c, false);
        } else if (c == QLatin1Char('-') && i + 1 < n && sql.at(i + 1) == QLatin1Char('-')) {
            end = sql.indexOf(QLatin1Char('\n'), i);
            end = end < 0 ? n : end;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql.at(i + 1) == QLatin1Char('*')) {
            end = skipBlockComment(sql, i);
        } else if (c == QLatin1Char('$')) {
            const QString tag = dollarTag(sql, i);
            if (!tag.isEmpty()) {
                const qsizetype close = sql.indexOf(tag, i + tag.size());
                end = close < 0 ? n : close + tag.size();
            }
        } else if (c == QLatin1Char(':')) {
            const QChar next = i + 1 < n ? sql.at(i + 1) : QChar();
            if (next == QLatin1Char(':')) {
                // a cast: skip the whole run of colons so "a:::b" never yields a name
                while (end < n && sql.at(end) == QLatin1Char(':'))
                    ++end;
            } else if ((isNameStart(next) || next == QLatin1Char('"'))
                       && (i == 0 || !isIdentPart(sql.at(i - 1)))) {
                // after a word or number the colon is an array slice bound ("a[1:n]"), not a name
                qsizetype j = i + 1;
                QString name;
                if (next == QLatin1Char('"')) {
                    // a quoted name (:"Preço Anterior") names a column whose alias is no identifier
                    j = skipQuoted(sql, i + 1, next, false);
                    name = sql.mid(i + 2, j - i - 3)
                               .replace(QStringLiteral("\"\""), QStringLiteral("\""));
                } else {
                    if (next.isDigit()) {
                        while (j < n && sql.at(j).isDigit())
                            ++j;
                    } else {
                        while (j < n && isNamePart(sql.at(j)))
                            ++j;
                    }
                    name = sql.mid(i + 1, j - i - 1);
                }
                const QString key = name.toUpper();
                qsizetype slot = folded.indexOf(key);
                if (slot < 0) {
                    slot = folded.size();
                    folded.append(key);
                    out.names.append(name);
                    out.slotOf.append(static_cast<int>(slot));
                }
                out.sql += QLatin1Char('$');
                out.sql += QString::number(slot + 1);
                i = j;
                continue;
            }
        }
        out.sql += QStringView(sql).mid(i, end - i);
        i = end;
    }
    return out;
}

} // namespace erp::db
