/*
 * Drives TBrivantaCheckoutConn::RequestJson against fake HTTP servers and the database, and checks
 * both ends: the request that went out, and the log row and resource stamp left behind. Most tests
 * go through `chama`, which makes one call on a fresh connection object and returns result, status
 * and reply body together. The API row, the resource row and the fake answer have to be in place
 * before that call. The last tests use the connection's smaller helpers directly: service names,
 * sequences, the login and the head JSON.
 */
#include "CheckoutFixture.h"

#include "support/MemoryPeak.h"

#include "integrations/BrivantaCheckoutConn.h"

#include "core/Error.h"
#include "frame/U_Datamodule_Library.h"

#include <QDateTime>
#include <QElapsedTimer>

using erp::Value;
using erp::test::CheckoutTest;
using erp::test::FakeProvedor;
using Json = nlohmann::json;

namespace {

class RequestJson : public CheckoutTest
{
protected:
    // `status` goes in as well as out: the call receives the caller's value and leaves it as it
    // was when no reply comes.
    struct Chamada
    {
        QString resultado;
        int status = 0;
        QString retorno;
    };

    /// One call through a fresh layer instance, as an operation makes it.
    Chamada chama(const QString &operacao,
                  const QString &servico,
                  const QString &recurso,
                  const QString &parametro = {},
                  int statusInicial = 0,
                  const QString &metodoLog = {},
                  bool verificaVigencia = false,
                  bool dataVigente = true,
                  qint64 api = 0)
    {
        TBrivantaCheckoutConn conn;
        Chamada c;
        c.status = statusInicial;
        // Text the call has to overwrite; a test that expects an empty `retorno` would fail if it
        // survived.
        c.retorno = QStringLiteral("sobra de outra chamada");
        // Keeps the pairs in insertion order, so the body is exactly
        // {"pedido":"4711","valor":12.5}, 30 bytes long, and can be compared as text.
        nlohmann::ordered_json corpo;
        corpo["pedido"] = "4711";
        corpo["valor"] = 12.5;
        // An `api` of 0 means the fixture's own API. A null `metodoLog` takes the value of
        // `operacao`; an empty one is passed on as empty.
        c.resultado = conn.RequestJson(QString::number(api ? api : m_api),
                                       operacao,
                                       servico,
                                       recurso,
                                       QStringLiteral("4711"),
                                       corpo,
                                       parametro,
                                       c.status,
                                       c.retorno,
                                       metodoLog.isNull() ? operacao : metodoLog,
                                       TAutenticacao::OAUTH2,
                                       verificaVigencia,
                                       dataVigente);
        return c;
    }

    /// The error JSON of a message, pairs in their order.
    static QString erro(const QString &mensagem)
    {
        // errorCode is the text "404" whatever status the call ended with, so the 500 and timeout
        // cases expect it too.
        nlohmann::ordered_json e;
        e["errorCode"] = "404";
        e["status"] = "Erro";
        e["message"] = mensagem.toStdString();
        return QString::fromStdString(e.dump());
    }
    // Reads the literal as UTF-8, since messages such as "URL API não informado." carry accents.
    static QString erro(const char *mensagem) { return erro(QString::fromUtf8(mensagem)); }
};

TEST_F(RequestJson, JoinsAddressServiceAndParameterWithOneSlashEach)
{
    const std::string base = m_provedor.baseUrl();
    struct Caso
    {
        const char *nome;
        std::string url;
        const char *servico;
        const char *parametro;
        const char *alvo;
    };
    // The address may end in a slash or not; the joined path has one slash either way. With an
    // empty parameter nothing trails after the service, not even a slash, and a query inside the
    // parameter goes out unchanged.
    const Caso casos[] = {
        {"address ending in a slash", base + "/api/v1/", "links", "abc", "/api/v1/links/abc"},
        {"address without a slash", base + "/api/v1", "links", "abc", "/api/v1/links/abc"},
        {"no parameter", base + "/api/v1/", "links", "", "/api/v1/links"},
        {"parameter with a query",
         base + "/api/",
         "orders",
         "77/void?amount=800",
         "/api/orders/77/void?amount=800"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        // The address belongs to the API row, so each case needs a row of its own.
        const qint64 api = novaApi(QString::fromStdString(c.url));
        const std::string alvo = c.alvo;
        // The answer is registered by method and path, so the query is cut off here: the last case
        // registers "PUT /api/orders/77/void", while the target compared below still ends in
        // ?amount=800.
        m_provedor.responde("PUT " + alvo.substr(0, alvo.find('?')), {200, R"({"ok":true})"});
        const size_t antes = m_provedor.recebidos().size();
        const Chamada r = chama(QStringLiteral("U"),
                                QString::fromLatin1(c.servico),
                                QStringLiteral("X"),
                                QString::fromLatin1(c.parametro),
                                0,
                                {},
                                false,
                                true,
                                api);
        EXPECT_EQ(r.resultado, QStringLiteral("OK"));
        // Shows that the call sent exactly one request, and makes sure back() has something to
        // return.
        ASSERT_EQ(m_provedor.recebidos().size(), antes + 1);
        EXPECT_EQ(m_provedor.recebidos().back().target, c.alvo);
    }
}

TEST_F(RequestJson, TheLettersPickTheMethodAndTheLoggedKind)
{
    recurso(m_api, QStringLiteral("Metodos"), QStringLiteral("m"));
    struct Caso
    {
        const char *operacao;
        const char *metodoLog;
        const char *metodo;
        const char *identificador;
    };
    // `operacao` picks the HTTP method and `metodoLog` the kind written to the log, each by its
    // first letter: "Inclui" with "Gravar" goes out as POST but is logged as CONSULTA. "X" and an
    // empty text both end up as PATCH.
    const Caso casos[] = {
        {"I", "I", "POST", "INCLUSÃO"},
        {"U", "U", "PUT", "ALTERAÇÃO"},
        {"G", "G", "GET", "CONSULTA"},
        {"D", "D", "DELETE", "EXCLUSÃO"},
        {"X", "X", "PATCH", "PATCH"},
        {"", "", "PATCH", "PATCH"},
        {"Inclui", "Gravar", "POST", "CONSULTA"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(std::string(c.operacao) + "/" + c.metodoLog);
        m_provedor.responde(std::string(c.metodo) + " /api/m", {200, R"({"ok":true})"});
        const Chamada r = chama(QString::fromUtf8(c.operacao),
                                QStringLiteral("m"),
                                QStringLiteral("Metodos"),
                                {},
                                0,
                                QString::fromUtf8(c.metodoLog));
        EXPECT_EQ(r.resultado, QStringLiteral("OK"));
        const auto recebido = m_provedor.recebidos().back();
        EXPECT_EQ(recebido.method, c.metodo);
        // The body goes with every method, GET and DELETE included (the fake server reads no
        // body of a GET; its length says it was sent).
        EXPECT_EQ(recebido.header("Content-Length"), "30");
        if (recebido.method != "GET") {
            EXPECT_EQ(recebido.body, R"({"pedido":"4711","valor":12.5})");
        }
        EXPECT_EQ(recebido.header("Content-Type"), "application/json");
        EXPECT_EQ(recebido.header("Authorization"), "Bearer tok-vigente");
        const Json log = ultimoLog(m_api);
        EXPECT_EQ(log["identificador"], c.identificador);
        EXPECT_EQ(log["chave"], "4711");
        EXPECT_EQ(log["json_envio"], R"({"pedido":"4711","valor":12.5})");
    }
}

TEST_F(RequestJson, EachStatusIsLoggedInItsBand)
{
    struct Caso
    {
        const char *nome;
        int status; // served; 0: nothing listens
        const char *corpo;
        int statusInicial;
        const char *situacao;
        int resolve;
        const char *ultimaMensagem;
        int statusFinal;
    };
    // Not every 4xx is pending on the client's side: 404 is, but 422 counts as unknown. When
    // nothing listens, the status stays what the caller passed, so 0 is logged as unknown, while
    // 10061 is logged as a refused connection and also changes the resource's message to "Não
    // Houve Integração".
    const Caso casos[] = {
        {"201", 201, R"({"id":"a"})", 0, "Integração Concluida", 0, "Integração OK", 201},
        {"404 with a body",
         404,
         R"({"erro":"não há"})",
         0,
         "Integração Pendente (Cliente)",
         1,
         "Integração com pendências",
         404},
        {"422",
         422,
         R"({"erro":"campo"})",
         0,
         "ERRO DESCONHECIDO",
         1,
         "Integração com pendências",
         422},
        {"500",
         500,
         R"({"erro":"interno"})",
         0,
         "Integração Pendente (Servidor)",
         1,
         "Integração com pendências",
         500},
        {"refused", 0, "", 0, "ERRO DESCONHECIDO", 1, "Integração com pendências", 0},
        {"refused, caller's status",
         0,
         "",
         10061,
         "Conexão Recusada (Servidor não está online)",
         1,
         "Não Houve Integração",
         10061},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        // An API of its own, so its resource shows this call's stamp.
        const qint64 api = novaApi(c.status == 0 ? QStringLiteral("http://127.0.0.1:%1/api")
                                                       .arg(erp::test::FakeHttpServer::closedPort())
                                                 : QString::fromStdString(m_provedor.baseUrl())
                                                       + QStringLiteral("/api"));
        recurso(api, QStringLiteral("Banda"), QStringLiteral("banda"));
        // For the refused cases this answer goes unused, as their address points to a closed port.
        m_provedor.responde("POST /api/banda", {c.status, c.corpo});
        const Chamada r = chama(QStringLiteral("I"),
                                QStringLiteral("banda"),
                                QStringLiteral("Banda"),
                                {},
                                c.statusInicial,
                                {},
                                false,
                                true,
                                api);
        EXPECT_EQ(r.status, c.statusFinal);
        const QString corpo = QString::fromUtf8(c.corpo);
        // Success is the plain text OK. A failure is the error JSON with the reply appended to the
        // message, so the 500 case expects Erro ao executar {"erro":"interno"}, with the inner
        // quotes escaped by dump().
        const QString esperado = c.status >= 200 && c.status <= 299
                                     ? QStringLiteral("OK")
                                     : erro(QStringLiteral("Erro ao executar ") + corpo);
        EXPECT_EQ(r.resultado, esperado);
        EXPECT_EQ(r.retorno, corpo) << "the reply body, whatever the status";
        const Json log = ultimoLog(api);
        EXPECT_EQ(log["situacao"], c.situacao);
        EXPECT_EQ(log["resolve_integracao"], c.resolve);
        // The log keeps the raw reply on success but the error JSON on failure, where it therefore
        // differs from `retorno`.
        EXPECT_EQ(log["json_retorno"],
                  r.resultado == QLatin1String("OK") ? c.corpo : r.resultado.toStdString());
        EXPECT_EQ(log["mensagem_retorno"], log["json_retorno"]);
        // From here to the end of the loop body this name hides the fixture's recurso(), which has
        // to be called before it.
        const Json recurso = linha(QStringLiteral(
                                       "select * from nuvra_mat.integracao_recurso where "
                                       "id_integracao_api = $1 and nome_recurso = 'Banda'"),
                                   {Value(api)});
        EXPECT_EQ(recurso["ultima_mensagem"], c.ultimaMensagem);
        // The stamp is set after failures too, even when no connection was made.
        EXPECT_FALSE(recurso["ponteiro_integracao"].is_null());
    }
}

// Both calls get the same empty 404 with verificaVigencia on; they differ only in dataVigente,
// false for the first and true for the second.
TEST_F(RequestJson, AnEmpty404StandsForAnExpiredOrderOnlyWhenTheAuthorizationHasLapsed)
{
    recurso(m_api, QStringLiteral("Pagamentos"), QStringLiteral("links"));
    m_provedor.responde("GET /api/links/lk1/payments", {404, ""});

    // One second of slack on either side, so that rounding in the timestamp cannot push it out of
    // the window.
    const QDateTime antes = QDateTime::currentDateTimeUtc().addSecs(-1);
    const Chamada expirado = chama(QStringLiteral("G"),
                                   QStringLiteral("links"),
                                   QStringLiteral("Pagamentos"),
                                   QStringLiteral("lk1/payments"),
                                   0,
                                   {},
                                   true,
                                   false);
    const QDateTime depois = QDateTime::currentDateTimeUtc().addSecs(1);
    // The result is a success while the status remains 404, so the status alone does not tell a
    // caller how the call ended.
    EXPECT_EQ(expirado.resultado, QStringLiteral("OK"));
    EXPECT_EQ(expirado.status, 404);
    const Json retorno = Json::parse(expirado.retorno.toStdString());
    const std::string agora = retorno["createdDate"];
    const QDateTime instante = QDateTime::fromString(QString::fromStdString(agora),
                                                     Qt::ISODateWithMs);
    // A timestamp without a UTC mark would be parsed as local time and fail here.
    EXPECT_EQ(instante.timeSpec(), Qt::UTC) << agora;
    EXPECT_TRUE(instante >= antes && instante <= depois) << agora << " is not the current UTC time";
    // The test cannot foresee the time, so it puts the one it read back into all three places; the
    // comparison then also proves that the three stamps are equal.
    const std::string esperado
        = R"({"$id":"1","productId":"","createdDate":")" + agora
          + R"(","orders":[{"$id":"2","orderNumber":"","createdDate":")" + agora
          + R"(","payment":{"$id":"3","price":"0","numberOfPayments":"1","createdDate":")" + agora
          + R"(","status":"EXPIRED"}}]})";
    EXPECT_EQ(expirado.retorno.toStdString(), esperado);
    Json log = ultimoLog(m_api);
    // The log records what really came back, a 404 with an empty body, and not the order made up
    // for the caller.
    EXPECT_EQ(log["situacao"], "Integração Pendente (Cliente)");
    EXPECT_EQ(log["json_retorno"], "");

    const Chamada vigente = chama(QStringLiteral("G"),
                                  QStringLiteral("links"),
                                  QStringLiteral("Pagamentos"),
                                  QStringLiteral("lk1/payments"),
                                  0,
                                  {},
                                  true,
                                  true);
    // The message ends in a blank because the empty body is appended right after it.
    EXPECT_EQ(vigente.resultado, erro("Erro ao executar "));
    EXPECT_EQ(vigente.retorno, QString());
    log = ultimoLog(m_api);
    EXPECT_EQ(log["json_retorno"], vigente.resultado.toStdString());
}

TEST_F(RequestJson, AResourceIsFoundWhateverTheCaseOfItsStoredName)
{
    TBrivantaCheckoutConn conn;
    const QString api = QString::number(m_api);
    // The name is asked for in two spellings, so at least one of the two lookups differs in case
    // from the stored row.
    EXPECT_TRUE(conn.RecursoHabilitado(api, QStringLiteral("CriarLinkPagamento")));
    EXPECT_EQ(conn.RetornaNomeServico(api, QStringLiteral("CRIARLINKPAGAMENTO")),
              QStringLiteral("links"));
    EXPECT_FALSE(conn.RecursoHabilitado(api, QStringLiteral("Inexistente")));
    // An unknown resource gives back its own name as the service, not an empty text or an error.
    EXPECT_EQ(conn.RetornaNomeServico(api, QStringLiteral("Inexistente")),
              QStringLiteral("Inexistente"));

    m_provedor.responde("POST /api/links", {201, R"({"id":"x"})"});
    EXPECT_EQ(chama(QStringLiteral("I"),
                    QStringLiteral("links"),
                    QStringLiteral("CriarLinkPagamento"))
                  .resultado,
              QStringLiteral("OK"));
    // The log row proves that the call found its resource, since a call without a configured one
    // leaves none.
    EXPECT_EQ(logs(m_api), 1);
}

TEST_F(RequestJson, CallsWithoutAConfiguredResourceAreMadeButNotLogged)
{
    // An empty name must not match a row stored with an empty name either.
    recurso(m_api, QString(""), QStringLiteral("vazio"));
    m_provedor.responde("POST /api/livre", {200, R"({"ok":1})"});
    // One name that no row has and one null name: neither may stop the request from going out.
    for (const QString &nome : {QStringLiteral("NaoConfigurado"), QString()}) {
        SCOPED_TRACE(nome.toStdString());
        const size_t antes = m_provedor.recebidos().size();
        EXPECT_EQ(chama(QStringLiteral("I"), QStringLiteral("livre"), nome).resultado,
                  QStringLiteral("OK"));
        EXPECT_EQ(m_provedor.recebidos().size(), antes + 1);
    }
    EXPECT_EQ(logs(m_api), 0);
}

TEST_F(RequestJson, AnApiWithoutAddressGives500AndSendsNothing)
{
    // A null and an empty address must behave alike.
    for (const QString &url : {QString(), QStringLiteral("")}) {
        SCOPED_TRACE(url.isNull() ? "null" : "empty");
        const qint64 api = novaApi(url);
        recurso(api, QStringLiteral("Sem"), QStringLiteral("sem"));
        TBrivantaCheckoutConn conn;
        // The resource row exists, yet it does not count as enabled while its API has no address.
        EXPECT_FALSE(conn.RecursoHabilitado(QString::number(api), QStringLiteral("Sem")));
        const Chamada r = chama(QStringLiteral("I"),
                                QStringLiteral("sem"),
                                QStringLiteral("Sem"),
                                {},
                                0,
                                {},
                                false,
                                true,
                                api);
        EXPECT_EQ(r.status, 500);
        EXPECT_EQ(r.resultado, erro("URL API não informado."));
        // Here the error JSON fills `retorno` too, unlike a refused connection, which leaves it
        // empty.
        EXPECT_EQ(r.retorno, r.resultado);
        EXPECT_EQ(ultimoLog(api)["situacao"], "Integração Pendente (Servidor)");
    }
    // Passes a key for which this test created no API; the outcome is the same message as for an
    // API without an address.
    const Chamada semApi = chama(QStringLiteral("I"),
                                 QStringLiteral("sem"),
                                 QStringLiteral("Sem"),
                                 {},
                                 0,
                                 {},
                                 false,
                                 true,
                                 chave());
    EXPECT_EQ(semApi.resultado, erro("URL API não informado."));
    EXPECT_TRUE(m_provedor.recebidos().empty());
}

TEST_F(RequestJson, ASlowReplyEndsWithinTheTimeOut)
{
    // The limit of 300 ms is far below the 1500 ms the reply is held back. It is set before
    // `chama` builds its connection object.
    configura(QStringLiteral("[http]\ntotal_timeout_ms=300\n"));
    recurso(m_api, QStringLiteral("Lento"), QStringLiteral("lento"));
    m_provedor.responde("GET /api/lento", {200, R"({"ok":1})", 1500});
    QElapsedTimer relogio;
    relogio.start();
    const Chamada r = chama(QStringLiteral("G"),
                            QStringLiteral("lento"),
                            QStringLiteral("Lento"),
                            {},
                            0);
    // Less than the 1500 ms of the reply, so passing means that the call gave up by itself; the
    // room above 300 ms allows for a slow machine.
    EXPECT_LT(relogio.elapsed(), 1200);
    EXPECT_EQ(r.resultado, erro("Erro ao executar "));
    // No status arrived in time, so the caller's 0 stays and the log calls the error unknown.
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(ultimoLog(m_api)["situacao"], "ERRO DESCONHECIDO");
}

TEST_F(RequestJson, HostileRepliesFailTheCallWithinBoundsAndLogABoundedText)
{
    constexpr std::size_t MB = 1024 * 1024;
    // A second server does the misbehaving, so that m_provedor can stand for the other origin and
    // its request list shows whether the redirect was followed.
    erp::test::FakeHttpServer hostil;
    const std::string outraOrigem = m_provedor.baseUrl() + "/api/x";
    // A 307 asks the client to repeat the POST with its body, so following it would hand the order
    // to the other address.
    hostil.server().Post("/api/x", [&outraOrigem](const httplib::Request &, httplib::Response &r) {
        r.set_redirect(outraOrigem, 307);
    });
    // Without a declared length the client cannot refuse by looking at the headers; it has to stop
    // while reading.
    hostil.server().Post("/api/grande", [](const httplib::Request &, httplib::Response &r) {
        erp::test::FakeHttpServer::stream(r, "", "x", 20 * MB, "", "application/json", false);
    });
    hostil.server().Post("/api/erro", [](const httplib::Request &, httplib::Response &r) {
        r.status = 500;
        erp::test::FakeHttpServer::stream(r, "", "e", MB, "", "application/json", true);
    });
    hostil.start();
    const qint64 api = novaApi(QString::fromStdString(hostil.baseUrl()) + QStringLiteral("/api"));
    struct Caso
    {
        const char *nome;
        const char *servico;
        QString resultado;
        QString retorno;
        std::size_t limiteMemoria;
    };
    // The caller gets this 1 MB reply whole, both in `retorno` and inside the error message; only
    // the logged text is cut.
    const QString erroLongo(MB, QLatin1Char('e'));
    // A `limiteMemoria` of 0 skips the memory check. The first two cases leave `retorno` empty:
    // neither the redirect nor the part of the 20 MB already read reaches the caller.
    const Caso casos[] = {
        {"307 to another origin", "x", erro("Erro ao executar "), {}, 0},
        {"20 MB without a declared length", "grande", erro("Erro ao executar "), {}, 48 * MB},
        {"1 MB error reply",
         "erro",
         erro(QStringLiteral("Erro ao executar ") + erroLongo),
         erroLongo,
         0},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        recurso(api, QString::fromLatin1(c.servico), QString::fromLatin1(c.servico));
        const int antes = logs(api);
        // Created right before the call, so that the rows prepared above stay out of the measured
        // growth.
        const erp::test::MemoryPeak pico;
        const Chamada r = chama(QStringLiteral("I"),
                                QString::fromLatin1(c.servico),
                                QString::fromLatin1(c.servico),
                                {},
                                0,
                                {},
                                false,
                                true,
                                api);
        if (c.limiteMemoria) {
            EXPECT_LT(pico.growth(), c.limiteMemoria) << pico.growth() / MB << " MB";
        }
        EXPECT_EQ(r.resultado, c.resultado);
        EXPECT_EQ(r.retorno, c.retorno);
        // One log row, holding at most 64 kB of what the peer sent, marked when cut.
        ASSERT_EQ(logs(api), antes + 1);
        const std::string logado = ultimoLog(api)["json_retorno"];
        // The extra 20 bytes leave room for the cut mark, which takes 13.
        EXPECT_LE(logado.size(), 64u * 1024 + 20);
        // Length and mark must agree in both directions: the 1 MB error has to end in the mark,
        // and a short text must not carry it.
        EXPECT_EQ(logado.size() > 64u * 1024, logado.ends_with(" [...cortado]"));
        // With no reply to append, the error JSON is short and has to be logged uncut.
        if (c.retorno.isEmpty()) {
            EXPECT_EQ(logado, c.resultado.toStdString());
        }
    }
    // The order's JSON never went to the other origin.
    EXPECT_TRUE(m_provedor.recebidos().empty());
}

TEST_F(RequestJson, TheServiceNameNeedsAnIntegerApiKey)
{
    TBrivantaCheckoutConn conn;
    // The key has to be a whole number: "7.5" and an empty text fail just as "abc" does, and the
    // message quotes the text as it was given.
    for (const char *chave : {"abc", "", "7.5"}) {
        SCOPED_TRACE(chave);
        try {
            conn.RetornaNomeServico(QString::fromLatin1(chave), QStringLiteral("Token"));
            // FAIL() returns from the test and does not throw, so the catch below cannot swallow
            // it; the remaining keys then go unchecked.
            FAIL() << "no conversion error";
        } catch (const erp::Error &e) {
            EXPECT_EQ(e.message(),
                      QStringLiteral("'%1' não é um valor inteiro válido").arg(QLatin1String(chave)));
        }
    }
}

TEST_F(RequestJson, SequencesAreNamedOnlyByPlainIdentifiers)
{
    TBrivantaCheckoutConn conn;
    // Asked for in upper case here and in lower case with blanks around it below; the higher
    // second value fits one sequence reached by both spellings.
    const double primeiro = conn.ProximoValorSequencia(
        QStringLiteral("NUVRA_MAT.SQ_INTEGRACAO_LOG"));
    EXPECT_GT(conn.ProximoValorSequencia(QStringLiteral(" nuvra_mat.sq_integracao_log ")), primeiro);
    // The first name carries SQL beyond an identifier, the second is well formed but absent. Both
    // must end in the same message, holding the name exactly as passed.
    for (const char *nome : {"nuvra_mat.sq_integracao_log'); select ('1", "nuvra_mat.nao_existe"}) {
        SCOPED_TRACE(nome);
        try {
            conn.ProximoValorSequencia(QString::fromLatin1(nome));
            FAIL() << "no error";
        } catch (const erp::Error &e) {
            EXPECT_EQ(e.message(),
                      QStringLiteral("Sequence %1 não existe!").arg(QLatin1String(nome)));
        }
    }
}

TEST_F(RequestJson, TheConnectionTakesTheDataModulesLoginAndNeedsIt)
{
    TBrivantaCheckoutConn conn;
    // session_user is the login and current_user the role in force, so the expected pair shows a
    // VENDAS login working as nuvra_user.
    EXPECT_EQ(conn.FDConnection
                  ->exec(QStringLiteral("select session_user::text || '/' || current_user::text"))
                  .value(0, 0),
              Value("VENDAS/nuvra_user"));
    conn.FDConnection->close();

    delete DataModule_Library;
    // Deleting leaves the global pointing to a freed object, so it must be nulled before the next
    // connection looks at it.
    DataModule_Library = nullptr;
    // Stands outside the try on purpose: building the object without a data module must succeed,
    // and the error comes only with its first use.
    TBrivantaCheckoutConn semModulo;
    try {
        semModulo.RecursoHabilitado(QString::number(m_api), QStringLiteral("Token"));
        FAIL() << "connected without a data module";
    } catch (const erp::Error &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Não foi possível conectar ao banco de dados."));
    }
}

// Needs no fixture, as the function is static. The suite has a name of its own because googletest
// does not allow TEST and TEST_F under the same one.
TEST(RequestJsonHead, HeadJsonCarriesTheKeyAsANumber)
{
    EXPECT_EQ(TBrivantaCheckoutConn::RetornaHeadJson(QStringLiteral("123"),
                                                     QStringLiteral("insert"),
                                                     QStringLiteral("42"))
                  .dump(),
              R"({"documento":"123","operacao":"insert","id_integracao":42})");
    // A key that is not a number throws, since id_integracao is written without quotes: "42"
    // becomes 42, while "x" has no such form.
    EXPECT_THROW(TBrivantaCheckoutConn::RetornaHeadJson({}, {}, QStringLiteral("x")), erp::Error);
}

} // namespace
