#pragma once

#include <QString>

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
