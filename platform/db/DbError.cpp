/*
 * Sorts the server's SQLSTATE codes into the few kinds callers react to, and builds the exception
 * that carries a failed statement's context. The long text for logs is composed once in the
 * constructor, so what() only hands out a pointer and cannot throw.
 */
#include "DbError.h"

namespace erp::db {

ErrorKind errorKindFor(const QString &sqlState)
{
    if (sqlState == QLatin1String("23505"))
        return ErrorKind::UniqueViolation;
    if (sqlState == QLatin1String("23503"))
        return ErrorKind::ForeignKeyViolation;
    // Serialization failure and deadlock share a kind: in both the server gave up the transaction
    // because of a concurrent one, and running it again can succeed.
    if (sqlState == QLatin1String("40001") || sqlState == QLatin1String("40P01"))
        return ErrorKind::Serialization;
    // class 08, and the server ending the session (administrator's or crash shutdown)
    if (sqlState.startsWith(QLatin1String("08")) || sqlState == QLatin1String("57P01")
        || sqlState == QLatin1String("57P02"))
        return ErrorKind::ConnectionLost;
    return ErrorKind::Other;
}

DbError::DbError(QString message,
                 QString sqlState,
                 QString sql,
                 QStringList paramNames,
                 std::source_location where)
    : erp::Error(std::move(message))
    , m_sqlState(std::move(sqlState))
    , m_sql(std::move(sql))
    , m_paramNames(std::move(paramNames))
    , m_where(where)
{
    // The parameter of the same name hides the method and has already been moved into the base, so
    // the text is read back through this.
    QString text = this->message();
    if (!m_sqlState.isEmpty())
        text += QStringLiteral(" [SQLSTATE %1]").arg(m_sqlState);
    if (!m_sql.isEmpty())
        text += QStringLiteral("\nSQL: %1").arg(m_sql);
    if (!m_paramNames.isEmpty())
        text += QStringLiteral("\nparameters: %1").arg(m_paramNames.join(QStringLiteral(", ")));
    text += QStringLiteral("\nat %1:%2")
                .arg(QString::fromUtf8(m_where.file_name()))
                .arg(m_where.line());
    m_details = text.toStdString();
}

const char *DbError::what() const noexcept
{
    return m_details.c_str();
}

} // namespace erp::db
