#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <utility>
#include <vector>

namespace erp::db {
class Database;
class Query;
} // namespace erp::db

// The sales summary statement and the pieces the summary and its drill-down splice into it.

/// The level a summary statement groups at: one row per product line, or one row per product of
/// one line (`:SEQUENCIAL_LINHA`).
enum class NivelResumoVendas { Linha, Produto };

/// Marker of the order-category predicate; it stands once in each branch of the statement.
inline const QString MarcadorFiltroCategoria = QStringLiteral("/*FILTRO_CAT*/");
/// Marker of the product-line predicate; it stands once in each branch of the line statement.
inline const QString MarcadorFiltroLinha = QStringLiteral("/*FILTRO*/");

/// The summary statement's text, as lines, with the markers in place and these parameters:
/// DATA_INICIAL, DATA_FINAL, GRUPO_VENDA, SEQUENCIAL_REGIAO_VENDA, CODIGO_EQUIPE_VENDA,
/// CODIGO_REPRESENTANTE, CODIGO_CLIENTE, CGC_CLIENTE, DESCONTAR_ACORDO_COMERCIAL, INCLUIR_REDE,
/// DESCONSIDERAR_DEVOLUCOES, CATEGORIA, OPERACAO, and SEQUENCIAL_LINHA at the product level.
/// The companies and sales groups come from keys 2 and 1 of NUVRA.CLAUSULA_IN.
QStringList TextoResumoVendas(NivelResumoVendas nivel);

/// The summary statement's numeric filters and options that 0 leaves open or off: every sales
/// group, region, team, agent, customer and category; no commercial-agreement discount, no store
/// network, returns not set aside.
inline const QStringList ParametrosZeroResumoVendas = {QStringLiteral("GRUPO_VENDA"),
                                                       QStringLiteral("SEQUENCIAL_REGIAO_VENDA"),
                                                       QStringLiteral("CODIGO_EQUIPE_VENDA"),
                                                       QStringLiteral("CODIGO_REPRESENTANTE"),
                                                       QStringLiteral("CODIGO_CLIENTE"),
                                                       QStringLiteral("DESCONTAR_ACORDO_COMERCIAL"),
                                                       QStringLiteral("INCLUIR_REDE"),
                                                       QStringLiteral("DESCONSIDERAR_DEVOLUCOES"),
                                                       QStringLiteral("CATEGORIA")};

/// The server settings the summary's statements run under, each made for the statement's own
/// transaction only: no JIT compiling (it costs more than it saves on these statements), work
/// memory for their sorts and hashes, and parallel workers, cheaper to start than by default
/// since the planner cannot tell how few rows the session's lists leave out and would otherwise
/// add up a year of items alone.
const std::vector<std::pair<QString, QString>> &AjustesConsultaResumo();

/// Runs `passo` with AjustesConsultaResumo made: in a transaction of its own, or inside the
/// caller's open transaction, where the settings then hold until it ends.
void ExecutaComAjustes(erp::db::Database &db, const std::function<void()> &passo);

/// Opens a summary statement under AjustesConsultaResumo (see ExecutaComAjustes).
void AbreComAjustes(erp::db::Query &q);

/// A list the user typed as comma-separated codes, rewritten from the integers it holds
/// ("3, 12" gives "3,12"). An element that is not an integer raises a conversion error, so
/// nothing but integers ever reaches a statement's text.
QString ListaCodigosInteiros(const QString &lista);

/// The category predicate for the marker: the orders whose category is (considerar) or is not
/// in the list.
QString FiltroCategoria(bool considerar, const QString &lista);

/// The product-line predicate for the marker: the lines whose code is (considerar) or is not in
/// the list.
QString FiltroLinha(bool considerar, const QString &lista);
