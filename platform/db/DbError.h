#pragma once

#include "core/Error.h"

#include <QStringList>

#include <source_location>
#include <string>

namespace erp::db {

/// What callers treat differently among database failures.
enum class ErrorKind { Other, UniqueViolation, ForeignKeyViolation, Serialization, ConnectionLost };

/// Maps an SQLSTATE to the kind callers care about.
ErrorKind errorKindFor(const QString &sqlState);

/// A failed statement: the server's message, SQLSTATE, the SQL text, the parameter names and where
/// the call was made.
class DbError : public erp::Error
{
public:
    DbError(QString message,
            QString sqlState,
            QString sql,
            QStringList paramNames = {},
            std::source_location where = std::source_location::current());

    const QString &sqlState() const { return m_sqlState; }
    const QString &sql() const { return m_sql; }
    const QStringList &paramNames() const { return m_paramNames; }
    const std::source_location &where() const { return m_where; }
    ErrorKind kind() const { return errorKindFor(m_sqlState); }

    /// The message with SQLSTATE, SQL, parameter names and the call site, for logs and test
    /// output; message() stays the server's text for users.
    const char *what() const noexcept override;

private:
    QString m_sqlState;
    QString m_sql;
    QStringList m_paramNames;
    std::source_location m_where;
    std::string m_details;
};

} // namespace erp::db
