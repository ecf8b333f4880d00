#pragma once

#include <QStringList>

// The statements of the summary's drill-down that are not the summary statement itself: the
// orders behind one product and the product chart of one line. Both take the summary's filters
// under the same parameter names, read the companies and sales groups from keys 2 and 1 of
// NUVRA.CLAUSULA_IN, and carry the category marker once in each branch.

/// The orders (and returns) behind one product of one line, one row per order, orders whose
/// total is 0 left out, in no particular order (the text ends where a sort may append its
/// ORDER BY). Parameters: DATA_INICIAL, DATA_FINAL, SEQUENCIAL_REGIAO_VENDA, CODIGO_EQUIPE_VENDA,
/// GRUPO_VENDA, CODIGO_REPRESENTANTE, CODIGO_CLIENTE, CGC_CLIENTE, CODIGO_PRODUTO (the product's
/// SEQUENCIAL_PRODUTO), SEQUENCIAL_LINHA, INCLUIR_REDE, DESCONSIDERAR_DEVOLUCOES, CATEGORIA,
/// OPERACAO, DESCONTAR_ACORDO_COMERCIAL.
QStringList TextoPedidosProduto();

/// The products of one line for the product chart: the nine heaviest as they are and the rest
/// folded into one row "OUTROS" (product 0), by weight share descending. Parameters: those of
/// the summary statement at the product level.
QStringList TextoGraficoProduto();

/// How many products the product chart shows before it folds the rest into "OUTROS".
inline constexpr int ProdutosNoGrafico = 9;
