#pragma once

#include "BrivantaCheckoutConn.h"

#include "db/Query.h"

#include <QObject>
#include <QString>

/// The card payment-link client: creates, updates, queries and deletes an order's payment link,
/// queries the payments made through it and voids or captures the card transaction, through the
/// REST layer and the API that the order's billing species names. Each outcome is recorded on the
/// order and in its card-transaction history.
///
/// Callers create one instance per operation. Every operation takes the order key as text (a text
/// that is not a number stands for no order) and receives the reply in AJsonRetorno; it returns
/// "OK" or the text of the first failure, which it does not raise.
class TCieloCheckout : public QObject
{
    Q_OBJECT
public:
    explicit TCieloCheckout(QObject *AOwner = nullptr);
    ~TCieloCheckout() override;

    erp::db::Query *TPedido;   // owned (child); on the current operation's connection
    erp::db::Query *TDadosAPI; // owned (child); on the current operation's connection

    QString CriarLinkPagamento(const QString &AIdPedido, QString &AJsonRetorno);
    QString AtualizarLinkPagamento(const QString &AIdPedido, QString &AJsonRetorno);
    QString ConsultarLinkPagamento(const QString &AIdPedido, QString &AJsonRetorno);
    QString ExcluirLinkPagamento(const QString &AIdPedido, QString &AJsonRetorno);
    QString ConsultarPagamentoIDLink(const QString &AIdPedido, QString &AJsonRetorno);
    QString ConsultarPagamentoCheckoutOrderNumber(const QString &AIdPedido, QString &AJsonRetorno);
    QString CancelarTransacao(const QString &AIdPedido, QString &AJsonRetorno);
    QString CapturarTransacao(const QString &AIdPedido, QString &AJsonRetorno);

    /// The value of the first field named `value` (trimmed, ignoring case) with a non-empty value,
    /// searched depth-first (an array by its first element); empty when there is none or the text
    /// is not a JSON object.
    static QString getCamposJsonString(const QString &json, const QString &value);
    /// The payment status code (1 to 8) of a status word; 0 for any other text.
    static int RetornaSituacaoCartao(const QString &AStatus);

    /// True when the order's latest pre-authorisation is still valid (its validity, else the
    /// order's delivery date, is now or later). Needs a running operation.
    bool RetornaVigenciaAutorizacao(double ASequencialPedido);
    /// Renews the API's bearer token when it has expired: "OK", or "Falha ao gerar novo token.".
    /// Needs a running operation.
    QString VerificaToken(const QString &AIdPedido, const QString &AIdAPI);

    enum class Operacao {
        CriarLink,
        AtualizarLink,
        ConsultarLink,
        ExcluirLink,
        PagamentoIDLink,
        PagamentoOrderNumber,
        Cancelar,
        Capturar
    };

private:
    /// The common course of every operation.
    QString Executa(Operacao AOperacao, const QString &AIdPedido, QString &AJsonRetorno);
    /// Asks the API for a new token with its Basic credentials and stores it; raises on failure.
    void GeraTokenAutenticacao(const QString &AIdPedido, const QString &AIdAPI);

    void TrataLink(const QString &AJsonRetorno);
    void TrataExclusaoLink();
    void TrataPagamentoIDLink(const QString &AJsonRetorno);
    void TrataPagamentoOrderNumber(const QString &AJsonRetorno);
    void TrataTransacao(Operacao AOperacao, const QString &AJsonRetorno);

    erp::db::Database &Conexao();
    /// One history row of the order.
    void InsereHistorico(const QString &AOperacao,
                         const erp::Value &ADataEvento,
                         const erp::Value &AVigencia,
                         const erp::Value &AValor,
                         int AStatus,
                         const erp::Value &ALink,
                         const erp::Value &ABandeira = {},
                         const erp::Value &ACodigoAutorizacao = {});

    TBrivantaCheckoutConn *FConexao = nullptr; // not owned: the running operation's
    double FSequencialPedido = 0;
};
