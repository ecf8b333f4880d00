// The order window's save, leave and close commands: the card payment link, the save button, the
// close query, the tab changes, and closing and reopening the order.
#include "orders/U_DigitacaoPedidoDetalhe.h"

#include "core/Error.h"
#include "db/Database.h"
#include "db/Query.h"
#include "frame/Rotinas.h"
#include "frame/U_Datamodule_Library.h"
#include "integrations/CieloCheckout.h"
#include "orders/U_DigitacaoPedido.h"

#include <QChar>

#include <functional>
#include <memory>

using erp::Value;
using erp::db::DataSetState;
using erp::db::Query;

namespace {

/// One payment-link operation on a client of its own, freed also when it raises; any failure
/// reaches the user as a communication error with the underlying message.
void operacaoLinkCartao(
    const std::function<QString(TCieloCheckout &, const QString &, QString &)> &op,
    const Value &sequencialPedido)
{
    try {
        const auto cliente = std::make_unique<TCieloCheckout>();
        QString retorno;
        const QString resultado = op(*cliente,
                                     QString::number(
                                         static_cast<qint64>(sequencialPedido.toDouble())),
                                     retorno);
        if (resultado != QStringLiteral("OK"))
            throw erp::Error(resultado);
    } catch (const erp::Error &e) {
        throw erp::Error(QStringLiteral("Erro ao comunicar com a Cielo ") + QChar(13) + e.message());
    } catch (const std::exception &e) {
        throw erp::Error(QStringLiteral("Erro ao comunicar com a Cielo ") + QChar(13)
                         + QString::fromUtf8(e.what()));
    }
}

const QString &textoCartaoPreAutorizado()
{
    static const QString texto = QStringLiteral(
        "Operação não permitida! Não é permitido Reabrir e/ou Alterar um Pedido que possui "
        "Pagamento por meio de Cartão de Crédito, porque já foi enviado Requisição de "
        "Pré-Autorização para a Operadora do Cartão!");
    return texto;
}

} // namespace

// --- card payment link -------------------------------------------------------------------------

void TF_DigitacaoPedidoDetalhe::reabreEspecieCobranca()
{
    Q_EspecieCobranca->close();
    Q_EspecieCobranca
        ->setParam(QStringLiteral("ID_ESPECIE_COBRANCA"),
                   Cabecalho().fieldByName(QStringLiteral("ID_ESPECIE_COBRANCA")).value());
    Q_EspecieCobranca->open();
}

void TF_DigitacaoPedidoDetalhe::GeraSuperLinkCartao()
{
    Query &c = Cabecalho();
    if (emEdicao(c)) {
        Grava();
        c.edit();
    }
    reabreEspecieCobranca();
    if (Q_EspecieCobranca->fieldByName(QStringLiteral("TIPO")).asString() != QStringLiteral("CT")
        || Q_EspecieCobranca->fieldByName(QStringLiteral("TIPO_INTEGRACAO_API")).asFloat() != 1)
        return;
    operacaoLinkCartao([](TCieloCheckout &cliente,
                          const QString &pedido,
                          QString &retorno) { return cliente.CriarLinkPagamento(pedido, retorno); },
                       c.fieldByName(QStringLiteral("SEQUENCIAL_PEDIDO")).value());
}

void TF_DigitacaoPedidoDetalhe::ExcluiSuperLinkCartao()
{
    Query &c = Cabecalho();
    reabreEspecieCobranca();
    if (Q_EspecieCobranca->fieldByName(QStringLiteral("TIPO")).asString() != QStringLiteral("CT"))
        return;
    const Value pedido = c.fieldByName(QStringLiteral("SEQUENCIAL_PEDIDO")).value();
    const Value orderNumber = BuscaValorChave(QStringLiteral("NUVRA_VEN.PEDIDO"),
                                              QStringLiteral("ORDER_NUMBER_LINK"),
                                              QStringLiteral("SEQUENCIAL_PEDIDO"),
                                              QString(),
                                              pedido);
    // A paid link's order number: once the provider holds a pre-authorisation, the link stays.
    if (!orderNumber.isNull() && !orderNumber.toString().isEmpty())
        throw erp::Error(textoCartaoPreAutorizado());
    if (Q_EspecieCobranca->fieldByName(QStringLiteral("TIPO_INTEGRACAO_API")).asFloat() != 1)
        return;
    operacaoLinkCartao([](TCieloCheckout &cliente,
                          const QString &numero,
                          QString &retorno) { return cliente.ExcluirLinkPagamento(numero, retorno); },
                       pedido);
}
