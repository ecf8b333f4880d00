#pragma once

#include <QString>
#include <QStringList>

// The statements of an order's store-chain distribution: where the chosen stores sit, the
// chain's stores for the picker, and the writes that place or remove a store. Every text carries
// the order window's program tag.

/// For each store column used on the order's distribution rows, the store found first in it
/// (`COLUNA`, `CODIGO_CLIENTE`; parameter SEQUENCIAL_PEDIDO).
QStringList TextoLocalizaColuna();
/// The column in which one store sits (`COLUNA`; parameters SEQUENCIAL_PEDIDO, CODIGO_CLIENTE).
QStringList TextoLocalizaColunaLoja();
/// Every store of the chain of the order's customer, with its place in the distribution and its
/// block state (parameter sequencial_pedido).
QStringList TextoRedesLojas();

/// Gives each item of the order ($1) without a distribution row a new one.
QString SqlCompletaLinhasRede();
/// Puts store $2 into column `coluna` (1 to 50) of every distribution row of order $1; the
/// column's quantities go with the store it held.
QString SqlColocaLojaRede(int coluna);
/// Empties column `coluna` (1 to 50) of every distribution row of order $1, store and quantities.
QString SqlRetiraLojaRede(int coluna);
/// Deletes every distribution row of the items of order $1.
QString SqlExcluiDistribuicaoRede();
