#pragma once

#include <QStringList>

// The statements of the order window's own datasets. Every text carries the window's program tag.

/// The order's items with their derived values (parameters SEQUENCIAL_PEDIDO, V_INDICE_DOLAR).
QStringList TextoItemPedido();
/// The item statements of UpdQ_Item_Pedido and the commission-writing modify statement of
/// Q_UpdateItemPedido.
QStringList TextoInsereItemPedido();
QStringList TextoAlteraItemPedido();
QStringList TextoExcluiItemPedido();
QStringList TextoAlteraItemPedidoComissao();

QStringList TextoPeso();
/// The live credit figures of a customer and those of the replicated history.
QStringList TextoCreditoCliente();
QStringList TextoCreditoClienteRPL();
QStringList TextoCliente();
QStringList TextoEntidade();
QStringList TextoCategoria();
QStringList TextoLocalEntrega();
QStringList TextoBuscaSituacao();
QStringList TextoModalidadePadrao();
QStringList TextoValidaBotaoSolicitaCredito();
QStringList TextoLogoAnaliseCredito();
QStringList TextoEspecieCobranca();
QStringList TextoCondicaoDesconto();
QStringList TextoHistoricoReentrega();
QStringList TextoItemComissao();
/// Deletes the rows that hang on the items the condition ("%1", the statement's own text with
/// `$n` parameters) chooses: export links, criteria, reservations and the store split.
extern const char *const ExcluiDependentesItens;
/// Deletes the order's items with the rows that hang on them.
QStringList TextoExcluirPedido();
QStringList TextoPplTabelaPreco();
QStringList TextoItemDistribuicaoRede();
QStringList TextoAlteraItemDistribuicaoRede();
/// The discounts the agent, the customer and the conditions allow one order.
QStringList TextoDescontos();
QStringList TextoHistoricoTransacaoPagamento();
