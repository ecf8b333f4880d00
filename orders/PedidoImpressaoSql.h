#pragma once

#include <QStringList>

// The statements of the order print-outs, built on the order list's statements.

/// The orders to print: the order query's branches, each ending with "/*FILTRO*/" (where the print
/// command puts the chosen orders), with `SELECIONA` 0 and the value as text (`VALOR_TOTAL_GRID`),
/// ordered by key. Parameter: SOMENTE_AGUARDANDO_LIBERACAO (0 for the print).
QStringList TextoPedidosImpressao();

/// The items of one order (parameter SEQUENCIAL_PEDIDO) by item key: the list's item columns with
/// the weights, values, taxes, freight share and number of price decimals the print-outs show.
QStringList TextoItensPedidoImpressao();
