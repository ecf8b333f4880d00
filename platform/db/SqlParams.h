#pragma once

#include <QString>
#include <QStringList>

namespace erp::db {

/// SQL text with `:name` parameters rewritten to `$n`.
struct ParsedSql
{
    QString sql;       ///< the text with every `:name` replaced by `$n`
    QStringList names; ///< distinct names in order of first appearance, as first written
    QList<int> slotOf; ///< for each `$n` (n-1), the index into names; repeated names share one slot
};

/// Rewrites `:name` to `$n` once per text. Names are case-insensitive (every occurrence of a name
/// takes one value and one `$n`). Leaves `::` casts, `:=` assignments, text inside '...' literals,
/// "..." identifiers, -- and /* */ comments and $tag$ bodies alone. A name is a letter or '_'
/// followed by letters, digits, '_' (and '$' / '#' as Oracle names allow), a run of digits (":1"),
/// or a double-quoted name (`:"Preço Anterior"`, for columns whose alias is no identifier).
ParsedSql parseSqlParams(const QString &sql);

} // namespace erp::db
