/*
 * Runs the checkout client against a scripted HTTP provider and a real database, and checks what
 * it sends, what it answers and what it writes. A typical test commits an order, tells the
 * provider what to reply, runs one operation through `executa`, then looks at the returned
 * message, the received requests and the order, history and log rows. Replies have to be scripted
 * before the operation, since a path without one gets an empty 404. The provider's request list
 * grows for the whole test, so looped cases compare it with the count taken just before. The last
 * fixture repeats the setup over HTTPS, with a provider per certificate.
 */
#include "CheckoutFixture.h"

#include "integrations/CieloCheckout.h"

#include "db/Database.h"
#include "frame/U_Datamodule_Library.h"
#include "support/TestCertificates.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <functional>

using erp::Value;
using erp::test::CheckoutTest;
using erp::test::FakeProvedor;
using Json = nlohmann::json;
using Operacao = TCieloCheckout::Operacao;

namespace {

/// One operation on a client of its own, as callers make it.
QString executa(Operacao op, qint64 pedido, QString *retorno = nullptr)
{
    // The client lives for this one call, so nothing kept in the object reaches the next
    // operation; what a later call sees of an earlier one comes from the committed rows.
    TCieloCheckout cielo;
    QString resposta;
    const QString chave = QString::number(pedido);
    QString resultado;
    // There is no default branch: an operation added to the enum but not here would leave
    // `resultado` null, which compares unequal to "OK".
    switch (op) {
    case Operacao::CriarLink:
        resultado = cielo.CriarLinkPagamento(chave, resposta);
        break;
    case Operacao::AtualizarLink:
        resultado = cielo.AtualizarLinkPagamento(chave, resposta);
        break;
    case Operacao::ConsultarLink:
        resultado = cielo.ConsultarLinkPagamento(chave, resposta);
        break;
    case Operacao::ExcluirLink:
        resultado = cielo.ExcluirLinkPagamento(chave, resposta);
        break;
    case Operacao::PagamentoIDLink:
        resultado = cielo.ConsultarPagamentoIDLink(chave, resposta);
        break;
    case Operacao::PagamentoOrderNumber:
        resultado = cielo.ConsultarPagamentoCheckoutOrderNumber(chave, resposta);
        break;
    case Operacao::Cancelar:
        resultado = cielo.CancelarTransacao(chave, resposta);
        break;
    case Operacao::Capturar:
        resultado = cielo.CapturarTransacao(chave, resposta);
        break;
    }
    // Callers that check just the message leave `retorno` null; the others get the text the client
    // put in its second argument.
    if (retorno)
        *retorno = resposta;
    return resultado;
}

// The price is in cents (74443 is recorded as 744.43) and the expiration date has no zone, which
// the tests expect to be read as UTC. The id equals the default of `pedidoComLink`, so the same
// reply serves both creating and querying a link.
const char *const RespostaLink = R"({"id":"lk-9","shortUrl":"https://cielo.test/x","price":74443,)"
                                 R"("expirationDate":"2026-12-20T15:00:00"})";

/// A local date-time of the database's text form ("2026-12-20T12:00:00").
QDateTime local(const Json &valor)
{
    // A null column makes `get` throw, so a date missing from the row fails the test instead of
    // comparing as an empty date. Text without an offset gives a date-time in local time.
    return QDateTime::fromString(QString::fromStdString(valor.get<std::string>()), Qt::ISODate);
}

// Adds the two starting points that most operations need: an order that already has its link, and
// an API whose token has run out.
class Cielo : public CheckoutTest
{
protected:
    /// An order of the card species with a payment link.
    qint64 pedidoComLink(const char *idLink = "lk-9", const Value &orderNumber = {})
    {
        // The order starts with `situacao` 'E' and `cartao_situacao` 'P'. Tests that expect no
        // change compare with these two values, so altering them here alters what those tests
        // prove. A null `orderNumber` is stored as NULL, the state of a link without a payment.
        const qint64 p = pedido(m_especie);
        sql(QStringLiteral(
                "update nuvra_ven.pedido set id_link = $1, url_link = 'https://cielo.test/x', "
                "order_number_link = $2, situacao = 'E', cartao_situacao = 'P' "
                "where sequencial_pedido = $3"),
            {Value(idLink), orderNumber, Value(p)});
        return p;
    }
    // Puts the token's end one minute in the past, where the fixture gives it a day, so the next
    // operation has to renew it before its own call.
    void expiraToken()
    {
        sql(QStringLiteral("update nuvra_mat.integracao_api set validade_token = $1 where "
                           "id_integracao_api = $2"),
            {Value(QDateTime::currentDateTime().addSecs(-60)), Value(m_api)});
    }
};

// Both refusals come before any traffic: a species with another integration type, and keys that
// lead to no order. Neither leaves a log row.
TEST_F(Cielo, NothingIsSentForAnOrderThatIsNotACardCheckoutOne)
{
    // This species names the same API as `m_especie` and differs in the integration type, 2
    // instead of 1, so the type alone causes the refusal.
    const qint64 boleto = pedido(especie(m_api, 2));
    EXPECT_EQ(executa(Operacao::CriarLink, boleto),
              QStringLiteral(
                  "Espécie de Cobrança não configurada para Checkout Cielo, Verifique."));
    // The client is called directly because `executa` builds the key from a number and could not
    // pass text such as "abc" or an empty key.
    TCieloCheckout cielo;
    QString retorno;
    for (const char *chave : {"abc", "", "0", "1e999x"}) {
        SCOPED_TRACE(chave);
        EXPECT_EQ(cielo.CriarLinkPagamento(QString::fromLatin1(chave), retorno),
                  QStringLiteral("Pedido não foi encontrado, Verifique."));
    }
    // An unscripted request would still be recorded, with its 404, so an empty list proves that
    // nothing was sent.
    EXPECT_TRUE(m_provedor.recebidos().empty());
    EXPECT_EQ(logs(m_api), 0);
}

// Follows a renewal from end to end: the token request goes first with Basic credentials, the link
// request follows with the new token, and the token is stored with its new end.
TEST_F(Cielo, AnExpiredTokenIsRenewedWithBasicAndNeverLogged)
{
    expiraToken();
    m_provedor.responde("POST /api/oauth/token",
                        {200,
                         std::string(R"({"access_token":")") + FakeProvedor::TokenNovo
                             + R"(","token_type":"bearer","expires_in":1200})"});
    m_provedor.responde("POST /api/links", {201, RespostaLink});
    const qint64 p = pedido(m_especie);
    // Two seconds of slack on each side absorb rounding of the stored time. With `expires_in` 1200
    // the stored end must lie between 1198 seconds after the start and 1202 seconds after the
    // check.
    const QDateTime antes = QDateTime::currentDateTime().addSecs(-2);
    QString retorno;
    EXPECT_EQ(executa(Operacao::CriarLink, p, &retorno), QStringLiteral("OK"));

    const auto recebidos = m_provedor.recebidos();
    // The size is asserted, not just expected, because the lines below index both entries and
    // would read past the end of a shorter list.
    ASSERT_EQ(recebidos.size(), 2u);
    EXPECT_EQ(recebidos[0].target, "/api/oauth/token");
    // `rfind` with position 0 matches at the start of the text alone, so this is a prefix test.
    // The credentials themselves are compared by the fake provider, which issues the token just
    // when they match.
    EXPECT_EQ(recebidos[0].header("Authorization").rfind("Basic ", 0), 0u);
    EXPECT_EQ(recebidos[1].target, "/api/links");
    EXPECT_EQ(recebidos[1].header("Authorization"),
              std::string("Bearer ") + FakeProvedor::TokenNovo);

    const Json api = linha(QStringLiteral(
                               "select token, validade_token from nuvra_mat.integracao_api "
                               "where id_integracao_api = $1"),
                           {Value(m_api)});
    EXPECT_EQ(api["token"], FakeProvedor::TokenNovo);
    const QDateTime validade = local(api["validade_token"]);
    EXPECT_GE(validade, antes.addSecs(1200));
    EXPECT_LE(validade, QDateTime::currentDateTime().addSecs(1202));

    EXPECT_EQ(logs(m_api), 1) << "only the link call is logged";
    // Casting the whole row to text searches each log column at once, including any column added
    // later. The count of one checked above makes sure there is a row to search.
    const QString tudo
        = sql(QStringLiteral("select string_agg(l::text, ' ') from nuvra_mat.integracao_log l "
                             "join nuvra_mat.integracao_recurso r using (id_integracao_recurso) "
                             "where r.id_integracao_api = $1"),
              {Value(m_api)})
              .toString();
    // The scheme and header names are in the list beside the secrets, so logging request headers
    // fails the test even if their values were masked.
    for (const char *segredo : {FakeProvedor::Senha,
                                FakeProvedor::TokenNovo,
                                "tok-vigente",
                                "Bearer",
                                "Basic",
                                "Authorization"}) {
        EXPECT_FALSE(tudo.contains(QString::fromLatin1(segredo))) << segredo;
        // The reply text handed to the caller must be as free of secrets as the log.
        EXPECT_FALSE(retorno.contains(QString::fromLatin1(segredo))) << segredo;
    }
}

// When no new token can be had, the operation stops with one fixed message, whether the provider
// refused the credentials or no request could be built.
TEST_F(Cielo, ATokenThatCannotBeRenewedStopsTheOperation)
{
    struct Caso
    {
        const char *nome;
        std::function<void()> prepara;
        // How many requests the attempt itself makes: 1 when the provider is asked and refuses, 0
        // when there is no resource to call.
        size_t enviados;
    };
    // The cases build on each other, since `prepara` changes the shared API row and nothing
    // restores it: the second one still runs with the altered password. Its expected count of 0
    // holds because the missing resource stops the attempt before the password matters.
    const Caso casos[] = {
        {"credentials refused",
         [this] {
             sql(QStringLiteral("update nuvra_mat.integracao_api set senha = 'outra' where "
                                "id_integracao_api = $1"),
                 {Value(m_api)});
         },
         1},
        {"no Token resource",
         [this] {
             sql(QStringLiteral(
                     "delete from nuvra_mat.integracao_recurso where id_integracao_api = $1 "
                     "and nome_recurso = 'Token'"),
                 {Value(m_api)});
         },
         0},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        // The expiry is set again on each pass, so a case does not depend on how the one before it
        // left the token.
        expiraToken();
        c.prepara();
        const size_t antes = m_provedor.recebidos().size();
        const qint64 p = pedido(m_especie);
        QString retorno;
        EXPECT_EQ(executa(Operacao::CriarLink, p, &retorno),
                  QStringLiteral("Falha ao gerar novo token."));
        EXPECT_EQ(m_provedor.recebidos().size(), antes + c.enviados) << "the link call is not made";
        EXPECT_TRUE(linhaPedido(p)["id_link"].is_null());
        // The provider's error code stays out of the text given to the caller.
        EXPECT_FALSE(retorno.contains(QStringLiteral("invalid_client")));
    }
    // Failed token attempts leave no log row either, just as the successful renewal leaves none.
    EXPECT_EQ(logs(m_api), 0);
}

// Compares both request bodies byte for byte, so key order, padding and number format are all part
// of what is checked. The three items cover three ways of finding a weight and a value.
TEST_F(Cielo, TheLinkBodiesAreTheProvidersAsset)
{
    // The company's key is private to the fixture, so it is read from an order created just for
    // this purpose. The 10 is the percentage later added to the item total.
    sql(QStringLiteral(
            "insert into nuvra_ven.parametros (codigo_empresa, perc_pre_autorizacao) "
            "select codigo_empresa, 10 from nuvra_ven.pedido where sequencial_pedido = $1"),
        {Value(pedido(m_especie))});
    // The order number appears twice in the body, in the name and in `SoftDescriptor`.
    const qint64 p = pedido(m_especie, 4711);
    // Sold by weight; not shipped: its quantity.
    item(p, {m_produtoKg, 10.5, {}, {}, 39.9, {}, Value("K"), {}, {}});
    // Sold by the unit, weighed in KG (the product's weighing unit), shipped loose: its weight,
    // in the description and in the value too.
    item(p,
         {produto(QStringLiteral("Linguiça toscana"), QStringLiteral("UN"), {}, Value("KG")),
          20,
          9.2,
          {},
          21.5,
          1,
          Value("U"),
          Value("L"),
          0.45});
    // Sold by the unit, not shipped: the quantity times the average weight the order keeps for
    // the item, not the product's net weight, as the order's own weight figures it.
    item(p,
         {produto(QStringLiteral("Bandeja de frango"), QStringLiteral("UN"), 0.8),
          5,
          {},
          {},
          12,
          0,
          Value("U"),
          {},
          0.6});
    m_provedor.responde("POST /api/links", {201, RespostaLink});
    m_provedor.responde("PUT /api/links/lk-9", {200, RespostaLink});

    ASSERT_EQ(executa(Operacao::CriarLink, p), QStringLiteral("OK"));
    ASSERT_EQ(executa(Operacao::AtualizarLink, p), QStringLiteral("OK"));
    const auto recebidos = m_provedor.recebidos();
    ASSERT_EQ(recebidos.size(), 2u);
    // Names are cut or padded to 20 characters, and weights are right-aligned with three decimals.
    // The values are 10.5 × 39.90 = 418.95, then 9.2 × 21.50 = 197.80 from the shipped weight and
    // not from the 20 units, then 5 × 12.00 = 60.00. The third weight is 5 × 0.6 = 3 kg; the
    // product's own 0.8 would give 4.
    const std::string descricao = "Picanha bovina resfr -     10,500(KG) - R$418,95|"
                                  "Linguiça toscana     -      9,200(KG) - R$197,80|"
                                  "Bandeja de frango    -      3,000(KG) - R$60,00|";
    // 676.75 of items plus the company's 10 % margin, set just before: 744.43.
    const std::string cabeca = R"x({"Type":"Asset","name":"Pedido (4711)","description":")x"
                               + descricao;
    // The weight is in grams and the price in cents, both sent as strings: 10.5 + 9.2 + 3 = 22.7
    // kg gives 22700, and 676.75 × 1.10 = 744.425 rounds to 744.43, so 74443.
    const std::string cauda = R"x("price":"74443","weight":"22700","shipping":{"type":"Free"},)x"
                              R"x("SoftDescriptor":"Pedido4711"})x";
    // `showDescription` is sent on creation and left out of the update; the rest of the two bodies
    // is identical.
    EXPECT_EQ(recebidos[0].body, cabeca + R"x(","showDescription":"true",)x" + cauda);
    EXPECT_EQ(recebidos[1].body, cabeca + R"x(",)x" + cauda);
}

// Provider ids go into the path percent-encoded. In "lk/1? x" the slash would otherwise split the
// segment and the question mark would start a query, so the request would reach another path.
TEST_F(Cielo, EachOperationCallsItsPathWithProviderIdsAsOneSegment)
{
    struct Caso
    {
        Operacao op;
        const char *metodo;
        const char *alvo;
    };
    const Caso casos[] = {
        {Operacao::CriarLink, "POST", "/api/links"},
        {Operacao::AtualizarLink, "PUT", "/api/links/lk%2F1%3F%20x"},
        {Operacao::ConsultarLink, "GET", "/api/links/lk%2F1%3F%20x"},
        {Operacao::ExcluirLink, "DELETE", "/api/links/lk%2F1%3F%20x"},
        {Operacao::PagamentoIDLink, "GET", "/api/links/lk%2F1%3F%20x/payments"},
        {Operacao::PagamentoOrderNumber, "GET", "/api/orders/on%2F9"},
        {Operacao::Cancelar, "PUT", "/api/orders/on%2F9/void"},
        {Operacao::Capturar, "PUT", "/api/orders/on%2F9/capture"},
    };
    // No reply is scripted, so these calls get the empty 404 and their results are ignored; what
    // counts is the request that left.
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.alvo);
        // A new order for each case keeps one operation's effect on its order away from the next.
        const qint64 p = pedidoComLink("lk/1? x", Value("on/9"));
        const size_t antes = m_provedor.recebidos().size();
        executa(c.op, p);
        const auto recebidos = m_provedor.recebidos();
        ASSERT_EQ(recebidos.size(), antes + 1);
        EXPECT_EQ(recebidos.back().method, c.metodo);
        EXPECT_EQ(recebidos.back().target, c.alvo);
        // The fake server reads no body of a GET; its length says it was sent.
        if (c.op != Operacao::CriarLink && c.op != Operacao::AtualizarLink) {
            // Two bytes is the length of `{}`, the body that operations without data of their own
            // send, GET included.
            EXPECT_EQ(recebidos.back().header("Content-Length"), "2");
            if (recebidos.back().method != "GET") {
                EXPECT_EQ(recebidos.back().body, "{}");
            }
        }
    }
}

// Checks everything a created link leaves behind: the order's link fields, one history row and one
// notification, with the reply handed back unchanged.
TEST_F(Cielo, ALinkReplyRecordsTheLinkOnTheOrderAndItsHistory)
{
    struct Caso
    {
        const char *nome;
        std::string resposta;
        bool comValidade;
    };
    // The second reply also sends the price as a string, so both forms have to be read as the same
    // 744.43.
    const Caso casos[] = {
        {"with an expiration date", RespostaLink, true},
        {"without one", R"({"id":"lk-9","shortUrl":"https://cielo.test/x","price":"74443"})", false},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        m_provedor.responde("POST /api/links", {201, c.resposta});
        const qint64 p = pedido(m_especie);
        const QDateTime antes = QDateTime::currentDateTime().addSecs(-2);
        QString retorno;
        ASSERT_EQ(executa(Operacao::CriarLink, p, &retorno), QStringLiteral("OK"));
        EXPECT_EQ(retorno.toStdString(), c.resposta);
        const Json pedidoRow = linhaPedido(p);
        EXPECT_EQ(pedidoRow["id_link"], "lk-9");
        EXPECT_EQ(pedidoRow["url_link"], "https://cielo.test/x");
        EXPECT_EQ(pedidoRow["situacao"], "E");
        EXPECT_EQ(pedidoRow["cartao_situacao"], "P");
        const Json h = historicos(p);
        ASSERT_EQ(h.size(), 1u);
        // A new link is recorded as operation 'A' with status 1. Later checks of the amount sent
        // and of the authorization's end start from a row of this operation.
        EXPECT_EQ(h[0]["operacao"], "A");
        EXPECT_EQ(h[0]["status"], 1);
        EXPECT_DOUBLE_EQ(h[0]["valor"].get<double>(), 744.43);
        EXPECT_EQ(h[0]["link_preautorizacao"], "https://cielo.test/x");
        if (c.comValidade) {
            // 15:00 UTC is local time in the rows.
            EXPECT_EQ(local(h[0]["vigencia_autorizacao"]),
                      QDateTime(QDate(2026, 12, 20), QTime(15, 0), Qt::UTC).toLocalTime());
        } else {
            // Without an expiration date the authorization runs 360 hours, which is 15 days, from
            // the moment of the reply.
            EXPECT_GE(local(h[0]["vigencia_autorizacao"]), antes.addSecs(360 * 3600));
            EXPECT_LE(local(h[0]["vigencia_autorizacao"]),
                      QDateTime::currentDateTime().addSecs(360 * 3600 + 2));
        }
        EXPECT_EQ(sql(QStringLiteral("select count(*) from nuvra_ven.notificacao_link_pgto where "
                                     "sequencial_pedido = $1"),
                      {Value(p)})
                      .toInt(),
                  1);
    }
}

// A 204 with no body counts as success for a delete, although an empty reply to a link query is an
// error.
TEST_F(Cielo, DeletingTheLinkClearsItAndCancelsTheCard)
{
    m_provedor.responde("DELETE /api/links/lk-9", {204, ""});
    const qint64 p = pedidoComLink();
    EXPECT_EQ(executa(Operacao::ExcluirLink, p), QStringLiteral("OK"));
    const Json pedidoRow = linhaPedido(p);
    EXPECT_TRUE(pedidoRow["id_link"].is_null());
    EXPECT_TRUE(pedidoRow["url_link"].is_null());
    // Just the card situation moves to 'C'; the order itself stays at 'E'.
    EXPECT_EQ(pedidoRow["situacao"], "E");
    EXPECT_EQ(pedidoRow["cartao_situacao"], "C");
    const Json h = historicos(p);
    ASSERT_EQ(h.size(), 1u);
    EXPECT_EQ(h[0]["operacao"], "C");
    EXPECT_EQ(h[0]["status"], 5);
    // The cancellation row carries neither amount nor validity, so both must be NULL and not zero
    // or a default date.
    EXPECT_TRUE(h[0]["valor"].is_null());
    EXPECT_TRUE(h[0]["vigencia_autorizacao"].is_null());
}

// Without its resource row, a delete must not clear the link locally, since the provider still has
// it. The delete names the missing resource in its message; the query reports an empty reply.
TEST_F(Cielo, AnUnconfiguredDeleteSendsNothingAndKeepsTheLink)
{
    sql(QStringLiteral("delete from nuvra_mat.integracao_recurso where id_integracao_api = $1 and "
                       "nome_recurso = 'ExcluirLinkPagamento'"),
        {Value(m_api)});
    const qint64 p = pedidoComLink();
    EXPECT_EQ(executa(Operacao::ExcluirLink, p),
              QStringLiteral(
                  "Recurso ExcluirLinkPagamento não configurado na integração, Verifique."));
    EXPECT_TRUE(m_provedor.recebidos().empty());
    EXPECT_EQ(linhaPedido(p)["id_link"], "lk-9");
    EXPECT_EQ(linhaPedido(p)["cartao_situacao"], "P");
    EXPECT_TRUE(historicos(p).empty());

    // Any other unconfigured operation sends nothing either, and has no reply to read.
    sql(QStringLiteral("delete from nuvra_mat.integracao_recurso where id_integracao_api = $1 and "
                       "nome_recurso = 'ConsultarLinkPagamento'"),
        {Value(m_api)});
    EXPECT_EQ(executa(Operacao::ConsultarLink, p),
              QStringLiteral("Retorno da API vazio. Por favor verifique."));
    EXPECT_TRUE(m_provedor.recebidos().empty());
}

// The payment status decides whether the order moves. Final ones write the order and one history
// row, unfinished ones leave both alone, and the operation answers "OK" in either case.
TEST_F(Cielo, PaymentsByLinkMoveTheOrderByThePaymentStatus)
{
    struct Caso
    {
        const char *nome;
        const char *status;
        const char *orderNumber;
        // When this is null the loop goes on before reading `cartao`, `operacao` and `codigo`, so
        // their values in such cases are not compared.
        const char *situacao; // null: nothing written
        const char *cartao;
        const char *operacao;
        int codigo;
    };
    // Statuses match in any letter case, accented letters included: "Não finalizado" and "NÃO
    // FINALIZADO" both leave the order untouched.
    const Caso casos[] = {
        {"paid, any letter case", "pAgO", "ON-1", "A", "A", "P", 2},
        {"denied", "Negado", "ON-2", "C", "R", "C", 3},
        {"authorized, no order number", "AUTHORIZED", "", "A", "A", "P", 7},
        {"chargeback", "chargeback", "ON-4", "C", "C", "C", 8},
        {"not finished, lower-case ã", "Não finalizado", "ON-5", nullptr, nullptr, nullptr, 0},
        {"not finished", "NÃO FINALIZADO", "ON-6", nullptr, nullptr, nullptr, 6},
        {"pending", "pending", "ON-7", nullptr, nullptr, nullptr, 1},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        const qint64 p = pedidoComLink("lk-9", Value("ON-antigo"));
        // The second entry, "outro", has no payment and must be ignored: the expected number,
        // status and amount all come from the first order in the list. The date has seven
        // fractional digits, more than a millisecond clock holds.
        m_provedor
            .responde("GET /api/links/lk-9/payments",
                      {200,
                       std::string(R"({"$id":"1","orders":[{"orderNumber":")") + c.orderNumber
                           + R"(","payment":{"createdDate":"2026-12-17T13:30:00.1234567","status":")"
                           + c.status + R"(","price":12345}},{"orderNumber":"outro"}]})"});
        ASSERT_EQ(executa(Operacao::PagamentoIDLink, p), QStringLiteral("OK"));
        const Json pedidoRow = linhaPedido(p);
        const Json h = historicos(p);
        if (!c.situacao) {
            EXPECT_EQ(pedidoRow["situacao"], "E");
            EXPECT_EQ(pedidoRow["cartao_situacao"], "P");
            EXPECT_TRUE(h.empty());
            continue;
        }
        EXPECT_EQ(pedidoRow["situacao"], c.situacao);
        EXPECT_EQ(pedidoRow["cartao_situacao"], c.cartao);
        // An empty order number in the reply must not wipe the stored one: the "authorized" case
        // keeps "ON-antigo", the others replace it.
        EXPECT_EQ(pedidoRow["order_number_link"], *c.orderNumber ? c.orderNumber : "ON-antigo");
        EXPECT_FALSE(pedidoRow["data_alteracao"].is_null());
        ASSERT_EQ(h.size(), 1u);
        EXPECT_EQ(h[0]["operacao"], c.operacao);
        EXPECT_EQ(h[0]["status"], c.codigo);
        // The price 12345 is in cents, so the row holds 123.45.
        EXPECT_DOUBLE_EQ(h[0]["valor"].get<double>(), 123.45);
        // The provider's date has no zone and is taken as UTC: 13:30 there is stored as the
        // matching local time.
        EXPECT_EQ(local(h[0]["data_evento"]),
                  QDateTime(QDate(2026, 12, 17), QTime(13, 30), Qt::UTC).toLocalTime());
        EXPECT_TRUE(h[0]["link_preautorizacao"].is_null());
    }
}

// An empty 404 means two things, depending on the history: once the last authorization has ended
// the order expires, before that it is an ordinary failure.
TEST_F(Cielo, AnEmpty404AfterTheAuthorizationLapsedExpiresTheOrderAtLocalNow)
{
    // At offset zero, local time and UTC read the same and a mix-up between them would go
    // unnoticed, so the test insists on a zone where they differ.
    ASSERT_NE(QDateTime::currentDateTime().offsetFromUtc(), 0)
        << "run under a time zone other than UTC";
    m_provedor.responde("GET /api/links/lk-9/payments", {404, ""});
    const qint64 p = pedidoComLink();
    // The authorization ended a day ago; this row is what turns the 404 into an expiry.
    historico(p, QStringLiteral("A"), Value(QDateTime::currentDateTime().addDays(-1)), Value(100));
    const QDateTime antes = QDateTime::currentDateTime().addSecs(-2);
    EXPECT_EQ(executa(Operacao::PagamentoIDLink, p), QStringLiteral("OK"));
    const QDateTime depois = QDateTime::currentDateTime().addSecs(2);
    const Json pedidoRow = linhaPedido(p);
    EXPECT_EQ(pedidoRow["situacao"], "C");
    EXPECT_EQ(pedidoRow["cartao_situacao"], "C");
    const Json h = historicos(p);
    ASSERT_EQ(h.size(), 2u);
    EXPECT_EQ(h[1]["operacao"], "C");
    // Expiry has its own status, 4, where a deleted link gets 5, and it records an amount of 0
    // instead of NULL.
    EXPECT_EQ(h[1]["status"], 4);
    EXPECT_DOUBLE_EQ(h[1]["valor"].get<double>(), 0);
    const QDateTime evento = local(h[1]["data_evento"]);
    EXPECT_TRUE(evento >= antes && evento <= depois) << h[1]["data_evento"];

    // While the authorization is valid the same reply is a failure, and nothing changes.
    const qint64 vigente = pedidoComLink();
    historico(vigente,
              QStringLiteral("A"),
              Value(QDateTime::currentDateTime().addDays(1)),
              Value(100));
    // The failure comes back as JSON text in the message itself, with the HTTP status as a string.
    EXPECT_EQ(executa(Operacao::PagamentoIDLink, vigente),
              QStringLiteral(
                  R"({"errorCode":"404","status":"Erro","message":"Erro ao executar "})"));
    EXPECT_EQ(linhaPedido(vigente)["cartao_situacao"], "P");
    EXPECT_EQ(historicos(vigente).size(), 1u);
}

// A payment looked up by order number adds card brand and authorization code to the history, and
// moves the card situation just when the order already had one.
TEST_F(Cielo, APaymentByOrderNumberIsRecordedWithItsCard)
{
    struct Caso
    {
        const char *nome;
        Value cartaoAntes;
        const char *status;
        const char *itens;
        Value cartaoDepois;
        const char *operacao;
        double valor;
    };
    // The amount is the first item's unit price, not a sum: 15050 and 1 give 150.50, not 150.51.
    // No items, or an item without a price, give 0. In the first case the card situation is NULL
    // before and must still be NULL after a payment.
    const Caso casos[] = {
        {"paid, no card situation yet",
         Value(),
         "Paid",
         R"([{"unitPrice":15050},{"unitPrice":1}])",
         Value(),
         "F",
         150.50},
        {"paid", Value("P"), "PAGO", "[]", Value("A"), "F", 0},
        {"denied", Value("P"), "Denied", R"([{"name":"sem preço"}])", Value("R"), "C", 0},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        const qint64 p = pedidoComLink("lk-9", Value("ON-7"));
        // Overwrites the 'P' set by `pedidoComLink`; a null value binds as NULL.
        sql(QStringLiteral(
                "update nuvra_ven.pedido set cartao_situacao = $1 where sequencial_pedido = $2"),
            {c.cartaoAntes, Value(p)});
        m_provedor.responde("GET /api/orders/ON-7",
                            {200,
                             std::string(R"({"cart":{"items":)") + c.itens
                                 + R"(},"payment":{"createdDate":"2026-12-17T12:00:00Z",)"
                                   R"("finishedDate":"2026-12-17T12:05:00","status":")"
                                 + c.status + R"(","authorizationCode":"A1B2","brand":"Visa"}})"});
        ASSERT_EQ(executa(Operacao::PagamentoOrderNumber, p), QStringLiteral("OK"));
        const Json cartao = linhaPedido(p)["cartao_situacao"];
        if (c.cartaoDepois.isNull())
            EXPECT_TRUE(cartao.is_null());
        else
            EXPECT_EQ(cartao, c.cartaoDepois.toString().toStdString());
        const Json h = historicos(p);
        ASSERT_EQ(h.size(), 1u);
        EXPECT_EQ(h[0]["operacao"], c.operacao);
        EXPECT_DOUBLE_EQ(h[0]["valor"].get<double>(), c.valor);
        EXPECT_EQ(h[0]["bandeira"], "Visa");
        EXPECT_EQ(h[0]["codigo_autorizacao"], "A1B2");
        // The validity counts from `finishedDate`, not `createdDate`: 17 December 12:05 UTC plus
        // 360 hours is 1 January 12:05 UTC, compared in local time.
        EXPECT_EQ(local(h[0]["vigencia_autorizacao"]),
                  QDateTime(QDate(2026, 12, 17), QTime(12, 5), Qt::UTC)
                      .toLocalTime()
                      .addSecs(360 * 3600));
    }
    // An order whose link has no order number yet is refused with a message of its own.
    const qint64 semNumero = pedidoComLink();
    EXPECT_EQ(executa(Operacao::PagamentoOrderNumber, semNumero),
              QStringLiteral("Order Number Link não gerado para o pedido, Verifique."));
}

// Compares the invoiced total with the amount sent for payment: where titles exist their total
// goes along as `amount` and into the history, otherwise the amount sent is recorded.
TEST_F(Cielo, VoidAndCaptureUseTheInvoicedAmountWhenItDiffers)
{
    struct Caso
    {
        const char *nome;
        Operacao op;
        double enviado;
        double nota; // 0: no title
        const char *caminho;
        int status;
        const char *resultado;
        const char *cartao; // null: unchanged
        const char *operacao;
        double valor;
    };
    // The reply's status decides what is written, and its meaning depends on the operation: 3
    // completes a void but refuses a capture. Here 3 and 5 complete a void and 2 a capture. Status
    // 9 on a void answers "OK" and leaves the rows as they were.
    const Caso casos[] = {
        {"void of less",
         Operacao::Cancelar,
         100,
         80,
         "PUT /api/orders/ON-7/void",
         3,
         "OK",
         "C",
         "C",
         80},
        {"void of the same",
         Operacao::Cancelar,
         100,
         0,
         "PUT /api/orders/ON-7/void",
         5,
         "OK",
         "C",
         "C",
         100},
        {"capture refused",
         Operacao::Capturar,
         100,
         0,
         "PUT /api/orders/ON-7/capture",
         3,
         "Erro ao capturar a transação: Transação não autorizada",
         nullptr,
         nullptr,
         0},
        {"capture in progress",
         Operacao::Capturar,
         100,
         0,
         "PUT /api/orders/ON-7/capture",
         6,
         "Erro ao capturar a transação: Transação em processamento",
         nullptr,
         nullptr,
         0},
        {"capture",
         Operacao::Capturar,
         100,
         90.5,
         "PUT /api/orders/ON-7/capture",
         2,
         "OK",
         "A",
         "V",
         90.5},
        {"void, unknown status",
         Operacao::Cancelar,
         100,
         0,
         "PUT /api/orders/ON-7/void",
         9,
         "OK",
         nullptr,
         nullptr,
         0},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        const qint64 p = pedidoComLink("lk-9", Value("ON-7"));
        // This 'A' row holds the amount sent for payment, the figure the titles are compared with.
        historico(p, QStringLiteral("A"), {}, Value(c.enviado));
        if (c.nota > 0)
            titulo(p, c.nota);
        m_provedor.responde(c.caminho, {200, R"({"status":)" + std::to_string(c.status) + "}"});
        const size_t antes = m_provedor.recebidos().size();
        EXPECT_EQ(executa(c.op, p), QString::fromUtf8(c.resultado));
        const auto recebidos = m_provedor.recebidos();
        ASSERT_EQ(recebidos.size(), antes + 1);
        // The amount goes in cents: 80 becomes 8000 and 90.5 becomes 9050. Adding 0.5 before the
        // cut to `int` rounds, so a product just under a whole number does not lose a cent.
        const std::string sufixo = c.nota > 0 ? "?amount=" + std::to_string(int(c.nota * 100 + 0.5))
                                              : "";
        // Drops the four characters of "PUT " to leave the path; each case here uses that method.
        EXPECT_EQ(recebidos.back().target, std::string(c.caminho).substr(4) + sufixo);
        const Json h = historicos(p);
        if (!c.cartao) {
            EXPECT_EQ(linhaPedido(p)["cartao_situacao"], "P");
            // The one row is the 'A' row added above. In the completed cases the operation's own
            // row is therefore the second, `h[1]`.
            EXPECT_EQ(h.size(), 1u);
            continue;
        }
        EXPECT_EQ(linhaPedido(p)["cartao_situacao"], c.cartao);
        ASSERT_EQ(h.size(), 2u);
        EXPECT_EQ(h[1]["operacao"], c.operacao);
        EXPECT_EQ(h[1]["status"], c.status);
        EXPECT_DOUBLE_EQ(h[1]["valor"].get<double>(), c.valor);
    }
}

// Checks made from local data alone: an invoice above the amount sent, a card already cancelled,
// and a missing link id. The single look at the request list at the end covers them all.
TEST_F(Cielo, TheChecksBeforeAVoidSendNothing)
{
    const qint64 maior = pedidoComLink("lk-9", Value("ON-7"));
    historico(maior, QStringLiteral("A"), {}, Value(100));
    // 120 invoiced against 100 sent is refused for void and capture alike, while a smaller invoice
    // is accepted.
    titulo(maior, 120);
    const QString valorMaior = QStringLiteral(
        "O Valor Total da Nota Fiscal é maior que o Valor enviado para "
        "Pagamento Cartão de Crédito, Verifique.");
    EXPECT_EQ(executa(Operacao::Cancelar, maior), valorMaior);
    EXPECT_EQ(executa(Operacao::Capturar, maior), valorMaior);
    const qint64 cancelado = pedidoComLink("lk-9", Value("ON-7"));
    sql(QStringLiteral(
            "update nuvra_ven.pedido set cartao_situacao = 'C' where sequencial_pedido = $1"),
        {Value(cancelado)});
    EXPECT_EQ(executa(Operacao::Cancelar, cancelado),
              QStringLiteral("A Transação já está cancelado no sistema Cielo, Verifique."));
    const qint64 semLink = pedido(m_especie);
    // Creating a link is not in this list, since it is the operation that needs no id beforehand.
    for (Operacao op : {Operacao::AtualizarLink,
                        Operacao::ConsultarLink,
                        Operacao::ExcluirLink,
                        Operacao::PagamentoIDLink})
        EXPECT_EQ(executa(op, semLink),
                  QStringLiteral("ID Link Checkout Cielo não localizado, Verifique."));
    EXPECT_TRUE(m_provedor.recebidos().empty());
}

// The replies all come with status 200, so success over HTTP is not enough: the body has to be
// complete and readable before anything is written.
TEST_F(Cielo, ABadReplyLeavesTheOrderAsItWas)
{
    struct Caso
    {
        const char *nome;
        const char *corpo;
        const char *resultado;
    };
    // The last three bodies carry the id "lk-10" while the order holds "lk-9", so a write made
    // before the faulty field was found would show in the row.
    const Caso casos[] = {
        {"empty", "", "Retorno da API vazio. Por favor verifique."},
        {"not JSON", "<html>erro</html>", "Retorno da API não é um objeto JSON válido."},
        {"an array", "[1]", "Retorno da API não é um objeto JSON válido."},
        {"no shortUrl",
         R"({"id":"lk-10","price":1})",
         "Campo \"shortUrl\" não encontrado no retorno da API."},
        {"price not a number",
         R"({"id":"lk-10","shortUrl":"u","price":"muito"})",
         "Campo \"price\" inválido no retorno da API."},
        {"bad date",
         R"({"id":"lk-10","shortUrl":"u","price":1,"expirationDate":"amanhã"})",
         "Campo \"expirationDate\" inválido no retorno da API."},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        m_provedor.responde("GET /api/links/lk-9", {200, c.corpo});
        const qint64 p = pedidoComLink();
        const Json antes = linhaPedido(p);
        EXPECT_EQ(executa(Operacao::ConsultarLink, p), QString::fromUtf8(c.resultado));
        // Comparing the whole row also catches a change in columns that the other tests do not
        // look at.
        EXPECT_EQ(linhaPedido(p), antes);
        EXPECT_TRUE(historicos(p).empty());
    }
}

// The operation writes on a connection other than the module's, so a row the module is editing
// blocks it. The lock timeout has to turn that wait into a failure.
TEST_F(Cielo, ARowHeldByTheModulesOwnTransactionFailsTheOperationInsteadOfWaiting)
{
    // Half a second keeps the test short; the setting is written before the client is created.
    configura(QStringLiteral("[integracao]\nlock_timeout_ms=500\n"));
    m_provedor.responde("GET /api/links/lk-9", {200, RespostaLink});
    const qint64 p = pedidoComLink();
    erp::db::Database &modulo = *DataModule_Library->Database1;
    modulo.startTransaction();
    // The update takes the row lock and holds it until the rollback below. Both sides run on this
    // one thread, so nothing could release the lock while the operation waits.
    modulo.exec(
        QStringLiteral(
            "update nuvra_ven.pedido set observacao = 'em edição' where sequencial_pedido = $1"),
        {Value(p)});
    QElapsedTimer relogio;
    relogio.start();
    const QString resultado = executa(Operacao::ConsultarLink, p);
    // Waiting on the held row would never end; the bound only has to survive a loaded machine.
    EXPECT_LT(relogio.elapsed(), 30000);
    EXPECT_NE(resultado, QStringLiteral("OK"));
    // Releases the row, so that removing the order after the test does not wait on it.
    modulo.rollback();
    EXPECT_EQ(linhaPedido(p)["id_link"], "lk-9");
    // The history is the telling check here, because the scripted reply carries the id the order
    // already has.
    EXPECT_TRUE(historicos(p).empty());
}

// Runs the same operations over HTTPS, with a certificate authority made for the test and named in
// the settings file.
class CieloTls : public Cielo
{
protected:
    // The base goes first because it prepares the settings file that `configura` then rewrites
    // with the `ca_file` line.
    void SetUp() override
    {
        Cielo::SetUp();
        ASSERT_TRUE(m_pki.isValid());
        m_arquivos = erp::test::TestCertificates::create(m_pki.path().toStdString());
        configura(
            QStringLiteral("[http]\nca_file=%1\n").arg(QString::fromStdString(m_arquivos.caFile)));
    }

    /// The test's API moved to an HTTPS provider serving that certificate.
    std::unique_ptr<FakeProvedor> provedorHttps(const std::string &cert, const std::string &key)
    {
        // The caller owns the server and must keep it until the operation has ended, because the
        // API row now holds its address. A later call points the row at the next server.
        auto provedor = std::make_unique<FakeProvedor>(cert, key);
        sql(QStringLiteral(
                "update nuvra_mat.integracao_api set url = $1 where id_integracao_api = $2"),
            {Value(QString::fromStdString(provedor->baseUrl()) + QStringLiteral("/api")),
             Value(m_api)});
        provedor->responde("GET /api/links/lk-9", {200, RespostaLink});
        return provedor;
    }

    // Holds the certificate files that `m_arquivos` and the settings refer to; they are deleted
    // with the directory, so it lives as long as the fixture.
    QTemporaryDir m_pki;
    erp::test::TestCertificates m_arquivos;
};

// The peer needs both a chain to the configured authority and a certificate for the name being
// called; failing either one ends the connection before a request is sent.
TEST_F(CieloTls, OnlyAPeerCertifiedForItsNameByATrustedCaIsSpokenTo)
{
    struct Caso
    {
        const char *nome;
        std::string cert, key;
        bool aceito;
    };
    const Caso casos[] = {
        {"trusted test CA", m_arquivos.serverCert, m_arquivos.serverKey, true},
        {"unknown CA", m_arquivos.strangerCert, m_arquivos.strangerKey, false},
        {"another name", m_arquivos.wrongNameCert, m_arquivos.wrongNameKey, false},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        // Each case gets its own server, since the certificate is fixed when the server is built.
        // It stops at the end of the pass.
        const auto provedor = provedorHttps(c.cert, c.key);
        const qint64 p = pedidoComLink();
        const QString resultado = executa(Operacao::ConsultarLink, p);
        if (c.aceito) {
            EXPECT_EQ(resultado, QStringLiteral("OK"));
            EXPECT_EQ(historicos(p).size(), 1u);
            continue;
        }
        // No HTTP status exists when the handshake fails, yet the message is the same as for an
        // empty 404, so callers cannot tell the two apart by it.
        EXPECT_EQ(resultado,
                  QStringLiteral(
                      R"({"errorCode":"404","status":"Erro","message":"Erro ao executar "})"));
        // The refusal has to happen during the handshake: a request that got this far would
        // already have handed over the bearer token.
        EXPECT_TRUE(provedor->recebidos().empty());
        EXPECT_EQ(linhaPedido(p)["cartao_situacao"], "P");
        EXPECT_TRUE(historicos(p).empty());
    }
}

} // namespace
