#pragma once

// The statements of the price-release windows and the two routines they share: the table price
// of a release and the payment conditions allowed for a customer and a table.

#include "core/Value.h"

#include <QString>
#include <QStringList>

#include <optional>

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

/// A number typed in a code field, or null when the text is none (so a lookup by it finds
/// nothing instead of failing).
erp::Value CodigoNumerico(const erp::Value &texto);

} // namespace liberacao_preco
