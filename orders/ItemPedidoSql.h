#pragma once

#include <QString>
#include <QStringList>

// The statements of the item window's datasets and of the item checks. Every text carries the
// order program's tag.

QString TextoParametroFuncionario();
QString TextoComissao();
/// The latest block entry of a material (parameter codigo_material).
QString TextoVerifica();
QString TextoLinha();
QString TextoCodigoProdutoClienteAnterior();
/// The commercial stock of a product: version 1 reads the production balance, any other the
/// commercial balance.
QString TextoEstoqueVenda(int Versao);
QString TextoDisponibilidade();
/// The product's line released to the agent (parameters CODIGO_REPRESENTANTE, CODIGO_PRODUTO).
QString TextoLinhaRepresentante();
/// The product's price line on a table, of the payment condition for a table priced by
/// condition, and on the return invoice when the order has one.
QString TextoProdutoTabelaPreco();
QString TextoCampanhaVigente();
QString TextoCampanhasProduto();

// --- the item window's other tabs (parameter sequencial_item_pedido: the item) --------------
/// The item's shipping criteria.
QString TextoCriterioExpedicao();
QStringList TextoInsereCriterioExpedicao();
QStringList TextoAlteraCriterioExpedicao();
QStringList TextoExcluiCriterioExpedicao();
/// The item's units the criteria may take: a composed product counts its components.
QString TextoPesoCriterio();
QString TextoReservaPallet();
QString TextoReservaCaixa();
/// TOTAL_RESERVA: the pallets' reserved quantities plus one per reserved box.
QString TextoReserva();
/// The item's links to the entry invoices of indirect export.
QString TextoItemPedidoExportacao();
QStringList TextoInsereItemPedidoExportacao();
QStringList TextoAlteraItemPedidoExportacao();
QStringList TextoExcluiItemPedidoExportacao();
/// The entry invoice of a link (parameter sequencial_nota_entrada), of an indirect-export entry.
QString TextoNotaEntradaExportacao();
/// Entry-invoice items of a material with a balance left to export (parameters
/// codigo_produto, sequencial_item_pedido).
QString TextoNotasEntradaExportacao();
/// The boxes of a product free to reserve (parameter sequencial_produto), as T; no order.
QString TextoSelecaoCaixa();
/// The pallets holding boxes of a product free to reserve, as TMP; no order.
QString TextoSelecaoPallet();
