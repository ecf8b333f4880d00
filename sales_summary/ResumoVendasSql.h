#pragma once

#include <QString>
#include <QStringList>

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

/// The sale value of an order item (alias `item`, its product `produto`): the shipped quantity, or
/// the weight for products sold by "KG", times the unit price, rounded as the summary rounds it.
/// One expression for every statement, since an order's discounts are shared by these values.
QString ValorVendaItemSql(const QString &item, const QString &produto);

/// An item's share of an amount of its order (`montante`): in proportion to the item's value
/// among the values of the items that share it, in equal parts among them (`itens`) when those
/// are worth nothing. Nothing is shared when the amount is null or zero.
QString ParteDoItemSql(const QString &montante,
                       const QString &valorItem,
                       const QString &valorItens,
                       const QString &itens);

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
