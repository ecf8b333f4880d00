#pragma once

#include "core/Value.h"
#include "support/DbTest.h"
#include "support/FakeHttpServer.h"

#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace erp::test {

/// The card provider as the tests fake it: a real HTTP(S) server on 127.0.0.1 answering what each
/// test told it to, per method and path. The token path checks the Basic credentials.
class FakeProvedor
{
public:
    struct Resposta
    {
        int status = 200;
        std::string corpo;
        int atrasoMs = 0;
    };

    FakeProvedor();
    FakeProvedor(const std::string &cert, const std::string &key);

    /// What "METODO /caminho" (the decoded path) answers from now on; unknown ones get an empty 404.
    void responde(const std::string &metodoCaminho, Resposta resposta);
    std::vector<FakeHttpServer::Received> recebidos() const { return m_servidor.received(); }
    std::string baseUrl() const { return m_servidor.baseUrl(); }

    static constexpr const char *Usuario = "loja";
    static constexpr const char *Senha = "s3nh@-secreta";
    static constexpr const char *TokenNovo = "tok-novo-123";

private:
    void inicia();

    FakeHttpServer m_servidor;
    mutable std::mutex m_mutex;
    std::map<std::string, Resposta> m_respostas;
};

/// The library data module on a connection of the test's own (standing for the host's), a
/// settings file of the test's own, a fake provider, and one committed set of registers (a company,
/// a customer, products, a card species and a slip species, an API with its resources), removed
/// after the test. The integration layer logs in by itself, so everything it must see is
/// committed.
class CheckoutTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    /// Runs SQL as the administrator, committed at once; the first column of the first row.
    Value sql(const QString &texto, const std::vector<Value> &params = {});
    qint64 chave();

    /// Rewrites the settings file: the given lines under their sections ("[http]" …).
    void configura(const QString &conteudo);

    /// A new API row pointing at `url`, with the provider's credentials and a token valid for a day.
    qint64 novaApi(const QString &url);
    /// A resource of the API.
    qint64 recurso(qint64 api, const QString &nome, const QString &servico);
    /// Every resource the payment link uses, "Token" included; CriarLinkPagamento is stored in
    /// lower case.
    void recursosCielo(qint64 api);
    /// A billing species naming the API.
    qint64 especie(qint64 api, int tipoIntegracao, const QString &tipo = QStringLiteral("CT"));
    /// An order of the test's customer with that species.
    qint64 pedido(qint64 especie, qint64 numero = 4711);
    /// A product; unit of sale and weighing unit.
    qint64 produto(const QString &descricao,
                   const QString &unidade,
                   const Value &pesoLiquido = {},
                   const Value &unidadePeso = {});
    struct Item
    {
        qint64 produto = 0;
        double quantidade = 0;
        Value quantidadePeso;
        Value quantidadeExpedido;
        double valorUnitario = 0;
        Value expedido;
        Value tipoUnidade;
        Value embalagem;
        Value pesoMedio; ///< the average weight of a unit the order keeps for the item
    };
    qint64 item(qint64 pedido, const Item &i);
    /// A card-history row of the order.
    void historico(qint64 pedido,
                   const QString &operacao,
                   const Value &vigencia,
                   const Value &valor);
    /// A receivable title of the order.
    void titulo(qint64 pedido, double valor);

    /// How many log rows the API's resources have.
    int logs(qint64 api);
    /// The first row of a query as JSON (column names lower-case); null when there is no row.
    nlohmann::json linha(const QString &consulta, const std::vector<Value> &params = {});
    /// The API's latest log row.
    nlohmann::json ultimoLog(qint64 api);
    /// The order's row.
    nlohmann::json linhaPedido(qint64 pedido);
    /// The order's card-history rows, oldest first.
    nlohmann::json historicos(qint64 pedido);

    FakeProvedor m_provedor;
    qint64 m_api = 0;       ///< the test's API, pointing at m_provedor, with every resource
    qint64 m_especie = 0;   ///< card species with integration type 1 on m_api
    qint64 m_produtoKg = 0; ///< a product sold by the kilogram

private:
    Connection m_admin;
    Connection m_hospedeiro;
    QTemporaryDir m_pasta;
    QByteArray m_configAnterior;
    qint64 m_empresa = 0;
    qint64 m_entidade = 0;
    qint64 m_cliente = 0;
    qint64 m_linha = 0;
    std::vector<qint64> m_apis, m_especies, m_pedidos, m_produtos, m_titulos;
};

} // namespace erp::test
