#pragma once

// The statements of the price-release windows and the two routines they share: the table price
// of a release and the payment conditions allowed for a customer and a table.

#include "core/Value.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include "price_release/LiberacaoPrecoCalculo.h"

namespace erp::db {
class Query;
} // namespace erp::db

namespace liberacao_preco {

/// The releases of one company (:CODIGO_EMPRESA), latest first. `estreita`: only the release
/// :ID_LIBERACAO_PRECO (none when it is null).
QStringList TextoMainTable(bool estreita);
QStringList TextoInsereLiberacao();
/// The modify applies only while the row still holds what was read.
QStringList TextoAlteraLiberacao();
QStringList TextoExcluiLiberacao();
/// The company's latest release on a table not cancelled (:CODIGO_EMPRESA).
QString TextoUltimaLiberacao();
QString TextoEmpresas();
QString TextoParametros();
QString TextoPermissaoUsuario();
QString TextoFaixasUsuario();

/// The table price of a release of `produto` on `tabela` for `condicao` and the quantity
/// `unidade`; nothing when the table does not price the product.
struct PrecoTabela
{
    double PRECO = 0;
    double PRECO_CUSTO = 0;
    erp::Value VENDA_LIBERADA;
};
std::optional<PrecoTabela> PrecoTabelaLiberacao(const erp::Value &tabela,
                                                const erp::Value &produto,
                                                const erp::Value &condicao,
                                                double unidade);

/// The conditions (SEQUENCIAL_CONDICAO_PAGAMENTO, CODIGO_CONDICAO_PAGAMENTO, DESCRICAO) a
/// customer's credit situation allows on a table: those the table prices ('CA' by its condition
/// rows, 'CO' by its lines) or any for a 'UN' table. Parameters :CODIGO_CLIENTE and
/// :SEQUENCIAL_TABELA_PRECO; `principal` keeps the situation's principal ones.
QString TextoCondicoesPermitidas(bool principal);
bool CondicaoPermitida(const erp::Value &cliente,
                       const erp::Value &tabela,
                       const erp::Value &condicao);

/// The session user's approval bands, by their minimum.
std::vector<Faixa> FaixasUsuario();
/// The session user's right to release outside the bands, read afresh through `permissao`
/// (a query of TextoPermissaoUsuario).
bool PermiteForaFaixa(erp::db::Query &permissao);

/// The spreadsheet's rows of a header: default products with and without a release of the header
/// and other products with one, ordered by the digits of the product code. Parameters EMPRESA,
/// DATA_VENCIMENTO, DATA_VENCIMENTO_FINAL, REPRESENTANTE, CLIENTE, TABELA_PRECO,
/// CONDICAO_PAGAMENTO (0 for none).
QString TextoProdutosPlanilha();
/// The spreadsheet's save of one product (the write function).
QString TextoGravaPlanilha();
/// The releases of the header's period for one product.
QString TextoExcluiPlanilha();

/// A number typed in a code field, or null when the text is none (so a lookup by it finds
/// nothing instead of failing).
erp::Value CodigoNumerico(const erp::Value &texto);

} // namespace liberacao_preco
