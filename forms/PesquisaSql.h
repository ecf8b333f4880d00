#pragma once

#include "core/Error.h"
#include "core/Value.h"
#include "db/Query.h"

#include <QString>
#include <QStringList>

/// Statement editing shared by the lookup dialogs. The caller's statement is wrapped in a
/// sub-select followed by two marker lines: a search puts its condition after the WHERE marker, a
/// title click puts its ordering after the ORDER BY marker. The typed search value never enters
/// the text: it travels as the parameter `VALOR_PESQUISA`.
namespace PesquisaSql {

inline const QString MarcadorWhere = QStringLiteral("/* Clausula WHERE */");
inline const QString MarcadorOrderBy = QStringLiteral("/* Clausula ORDER BY */");
/// The parameter the search value is bound to.
inline const QString ParametroValor = QStringLiteral("VALOR_PESQUISA");

/// The operators of the search, by caption.
inline const QString OpIniciado = QStringLiteral("Iniciado");
inline const QString OpFinalizado = QStringLiteral("Finalizado");
inline const QString OpContendo = QStringLiteral("Contendo");
/// The comparison operators, in the order every dialog lists them after the text ones.
inline const QStringList OpComparacoes{QStringLiteral("="),
                                       QStringLiteral("<"),
                                       QStringLiteral("<="),
                                       QStringLiteral(">"),
                                       QStringLiteral(">="),
                                       QStringLiteral("<>")};
/// The operator list of the global dialog: 1 "Iniciado", 2 "Finalizado", 3 "Contendo", 4 "=" …
inline const QStringList OperadoresGlobal5 = QStringList{OpIniciado, OpFinalizado, OpContendo}
                                             + OpComparacoes;

/// How a search treats case: "&Maiúsculas", "Mi&núsculas", "&Idêntico".
enum class TCaixa { Maiusculas, Minusculas, Identico };

/// A predicate of the search: its text (operator and parameter marker) and the value to bind.
struct TPredicado
{
    QString Texto;
    QString Valor;
};

/// One search condition: the WHERE line and the value bound to `VALOR_PESQUISA`.
struct TCondicao
{
    QString Linha;
    erp::Value Valor;
};

/// An identifier in double quotes, embedded double quotes doubled.
QString Aspas(const QString &nome);

/// The lines of a wrapped statement: `cabeca` (e.g. "SELECT * FROM ("), the caller's statement as
/// one line, `cauda` (the closing parenthesis and the sub-select's alias) and the two markers.
QStringList Envolve(const QString &cabeca, const QString &sql, const QString &cauda);

/// Replaces what lies between the last WHERE marker and the last ORDER BY marker by `condicao`.
void SubstituiWhere(QStringList &linhas, const QStringList &condicao);

/// Replaces everything from the last ORDER BY marker on by an ordering on `campo` (quoted exactly;
/// an empty name leaves no ordering).
void SubstituiOrderBy(QStringList &linhas, const QString &campo);

/// The predicate for an operator caption: "Iniciado", "Finalizado" and "Contendo" compare with
/// LIKE and a pattern built around the trimmed value; any other caption is the comparison operator
/// itself with the trimmed value.
TPredicado Predicado(const QString &operador, const QString &valor);

/// The WHERE line searching the column `campo` (named as the dataset reports it) of type `tipo` with an operator caption and a case mode. Text operators and
/// case modes compare on the column's text form (numbers as text, dates as the grids show them),
/// so they work on any column; "&Idêntico" with a comparison operator compares numbers and dates
/// by value.
TCondicao Condicao(const QString &campo,
                   erp::db::FieldType tipo,
                   const QString &operador,
                   TCaixa caixa,
                   const QString &valor);

/// The name of the field of `query` called `nome` as the dataset reports it, matched without
/// regard to case when no field has that exact name; `nome` itself when none matches.
QString NomeCampo(erp::db::Query &query, const QString &nome);

/// The server's name of the column of `query`'s statement that `nome` names (exactly, else
/// without regard to case, by the server's or the dataset's name), read without fetching rows;
/// `nome` itself when none matches.
QString ColunaServidor(erp::db::Query &query, const QString &nome);

} // namespace PesquisaSql
