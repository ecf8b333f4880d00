/*
 * Edits a SELECT held as a list of lines so that a lookup dialog can search and sort it without
 * parsing SQL. Envolve lays the lines down with two markers at the end, and the two Substitui
 * functions find those markers from the bottom and rewrite what follows them. Condicao supplies
 * the WHERE line together with the value to bind, going through Predicado when the comparison is
 * made on text. NomeCampo and ColunaServidor turn a loosely written name into one that is fit to
 * be quoted by Aspas.
 */
#include "PesquisaSql.h"

#include "core/Format.h"

#include <QDateTime>
#include <QRegularExpression>

namespace PesquisaSql {

namespace {

// Searches from the bottom because the caller's own statement may hold the same marker text higher
// up. Gives -1 when no line contains the marker.
int ultimaLinha(const QStringList &linhas, const QString &marcador)
{
    for (int i = linhas.size() - 1; i >= 0; --i) {
        if (linhas.at(i).contains(marcador))
            return i;
    }
    return -1;
}

bool operadorTexto(const QString &operador)
{
    return operador == OpIniciado || operador == OpFinalizado || operador == OpContendo;
}

bool tipoNumero(erp::db::FieldType tipo)
{
    return tipo == erp::db::FieldType::Integer || tipo == erp::db::FieldType::Real;
}

bool tipoData(erp::db::FieldType tipo)
{
    return tipo == erp::db::FieldType::Date || tipo == erp::db::FieldType::DateTime;
}

// The column as the grids show it: dates as dd/mm/yyyy, with the time only when it is not
// midnight; anything else in PostgreSQL's text form.
QString formaTexto(const QString &coluna, erp::db::FieldType tipo)
{
    if (tipoData(tipo)) {
        return QStringLiteral("CASE WHEN %1 = date_trunc('day', %1) THEN to_char(%1, 'DD/MM/YYYY') "
                              "ELSE to_char(%1, 'DD/MM/YYYY HH24:MI:SS') END")
            .arg(coluna);
    }
    return QStringLiteral("CAST(%1 AS text)").arg(coluna);
}

// A number typed in the module's format ("1.234,56", "10,5") becomes the plain text PostgreSQL
// reads, digit for digit; any other text ("10.5", "abc") is left for the server to read or refuse.
QString valorNumero(const QString &texto)
{
    const erp::FormatSettings &fs = erp::formatSettings();
    const QString milhar = QRegularExpression::escape(QString(fs.thousandSeparator));
    const QString decimal = QRegularExpression::escape(QString(fs.decimalSeparator));
    // With "." for thousands and "," for decimals, "1.234" counts as grouped and becomes 1234,
    // while "10.5" fails because a group needs exactly three digits.
    static const QString modelo = QStringLiteral("^[+-]?(\\d{1,3}(%1\\d{3})+|\\d+)(%2\\d+)?$");
    const QRegularExpression numero(modelo.arg(milhar, decimal));
    if (!numero.match(texto).hasMatch())
        return texto;
    QString normal = texto;
    // The thousand separators must go first. Were the decimal comma of "1.234,56" turned into a
    // point beforehand, this removal would take that point too and leave 123456 instead of
    // 1234.56.
    normal.remove(fs.thousandSeparator);
    normal.replace(fs.decimalSeparator, QLatin1Char('.'));
    return normal;
}

// A typed date dd/mm/yyyy (optionally with the time) becomes ISO text; any other text is left
// for the server to accept or refuse.
QString valorData(const QString &texto)
{
    // A form without a time yields midnight, so "5/3/2024" fails the two-digit forms, matches the
    // last one and becomes "2024-03-05 00:00:00".
    static const char *const formatos[] = {"dd/MM/yyyy HH:mm:ss",
                                           "dd/MM/yyyy HH:mm",
                                           "dd/MM/yyyy",
                                           "d/M/yyyy"};
    for (const char *formato : formatos) {
        const QDateTime data = QDateTime::fromString(texto, QLatin1String(formato));
        if (data.isValid())
            return data.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    return texto;
}

} // namespace

QString Aspas(const QString &nome)
{
    QString dentro = nome;
    dentro.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + dentro + QLatin1Char('"');
}

QStringList Envolve(const QString &cabeca, const QString &sql, const QString &cauda)
{
    return {cabeca, sql, cauda, MarcadorWhere, MarcadorOrderBy};
}

void SubstituiWhere(QStringList &linhas, const QStringList &condicao)
{
    const int where = ultimaLinha(linhas, MarcadorWhere);
    const int order = ultimaLinha(linhas, MarcadorOrderBy);
    // This one test also covers a missing ORDER BY marker, since -1 is below any valid WHERE
    // position.
    if (where < 0 || order < where)
        throw erp::Error(QStringLiteral("Marcadores da pesquisa ausentes no comando."));
    // The WHERE marker is erased with the old condition and put back as the first new line, so the
    // next search finds it again. An empty condicao therefore leaves the bare marker and no
    // condition.
    linhas.erase(linhas.begin() + where, linhas.begin() + order);
    QStringList novas{MarcadorWhere};
    novas += condicao;
    for (int i = 0; i < novas.size(); ++i)
        linhas.insert(where + i, novas.at(i));
}

void SubstituiOrderBy(QStringList &linhas, const QString &campo)
{
    const int order = ultimaLinha(linhas, MarcadorOrderBy);
    if (order < 0)
        throw erp::Error(QStringLiteral("Marcadores da pesquisa ausentes no comando."));
    linhas.erase(linhas.begin() + order, linhas.end());
    linhas.append(MarcadorOrderBy);
    if (!campo.isEmpty())
        linhas.append(QStringLiteral("ORDER BY ") + Aspas(campo));
}

// The wildcards go into the bound value and not into the SQL text: " ana " with "Contendo" gives
// LIKE :VALOR_PESQUISA bound to "%ana%".
TPredicado Predicado(const QString &operador, const QString &valor)
{
    const QString v = valor.trimmed();
    const QString marcador = QLatin1Char(':') + ParametroValor + QLatin1Char(' ');
    if (operador == OpContendo)
        return {QStringLiteral("LIKE ") + marcador, QLatin1Char('%') + v + QLatin1Char('%')};
    if (operador == OpIniciado)
        return {QStringLiteral("LIKE ") + marcador, v + QLatin1Char('%')};
    if (operador == OpFinalizado)
        return {QStringLiteral("LIKE ") + marcador, QLatin1Char('%') + v};
    return {operador + QLatin1Char(' ') + marcador, v};
}

TCondicao Condicao(const QString &campo,
                   erp::db::FieldType tipo,
                   const QString &operador,
                   TCaixa caixa,
                   const QString &valor)
{
    // A comparison operator is pasted into the statement as it stands, so a caption outside the
    // two known sets is refused before any text is built.
    if (!operadorTexto(operador) && !OpComparacoes.contains(operador))
        throw erp::Error(QStringLiteral("Operador de pesquisa inválido: %1").arg(operador));

    const QString coluna = Aspas(campo);
    const QString marcador = QLatin1Char(':') + ParametroValor;

    // Comparing by value keeps 9 below 10, which a comparison of their text forms would reverse.
    // The value is bound as text and the CAST lets the server convert it: ">=" with "1.234,56"
    // gives >= CAST(:VALOR_PESQUISA AS numeric) bound to "1234.56".
    if (caixa == TCaixa::Identico && !operadorTexto(operador)
        && (tipoNumero(tipo) || tipoData(tipo))) {
        const QString v = valor.trimmed();
        if (tipoNumero(tipo)) {
            return {QStringLiteral("WHERE %1 %2 CAST(%3 AS numeric) ")
                        .arg(coluna, operador, marcador),
                    erp::Value(valorNumero(v))};
        }
        return {QStringLiteral("WHERE %1 %2 CAST(%3 AS timestamp) ").arg(coluna, operador, marcador),
                erp::Value(valorData(v))};
    }

    const TPredicado predicado = Predicado(operador, valor);
    QString expressao = tipo == erp::db::FieldType::Text ? coluna : formaTexto(coluna, tipo);
    QString v = predicado.Valor;
    // Column and value must be folded the same way or they could not match: "ana" with Maiusculas
    // and "Iniciado" compares Upper("NOME") with "ANA%".
    switch (caixa) {
    case TCaixa::Maiusculas:
        expressao = QStringLiteral("Upper(%1)").arg(expressao);
        v = v.toUpper();
        break;
    case TCaixa::Minusculas:
        expressao = QStringLiteral("Lower(%1)").arg(expressao);
        v = v.toLower();
        break;
    case TCaixa::Identico:
        break;
    }
    return {QStringLiteral("WHERE ") + expressao + QLatin1Char(' ') + predicado.Texto,
            erp::Value(v)};
}

QString NomeCampo(erp::db::Query &query, const QString &nome)
{
    const QStringList nomes = query.fieldNames();
    if (nomes.contains(nome))
        return nome;
    for (const QString &n : nomes) {
        if (n.compare(nome, Qt::CaseInsensitive) == 0)
            return n;
    }
    return nome;
}

QString ColunaServidor(erp::db::Query &query, const QString &nome)
{
    // A separate query on the same database asks for the columns, so the caller's query is neither
    // opened nor moved here.
    erp::db::Query sonda(query.database());
    sonda.setSql(QStringList{QStringLiteral("SELECT * FROM (")} + query.sql()
                 + QStringList{QStringLiteral(") T LIMIT 0")});
    // The wrapped statement keeps its parameters, so their bound values are copied over before
    // opening; unbound ones are left unset.
    for (const QString &parametro : query.paramNames()) {
        const erp::db::Param &p = query.paramByName(parametro);
        if (p.isBound())
            sonda.setParam(parametro, p.value());
    }
    sonda.open();
    // The exact pass covers all columns before the loose one starts, so an earlier column
    // differing only in case cannot win over an exact match. The server's name is returned even
    // when the dataset's name was the one that matched.
    for (const Qt::CaseSensitivity caso : {Qt::CaseSensitive, Qt::CaseInsensitive}) {
        for (int i = 0; i < sonda.fieldCount(); ++i) {
            const erp::db::Field &campo = sonda.field(i);
            if (campo.columnName().compare(nome, caso) == 0
                || campo.fieldName().compare(nome, caso) == 0)
                return campo.columnName();
        }
    }
    return nome;
}

} // namespace PesquisaSql
