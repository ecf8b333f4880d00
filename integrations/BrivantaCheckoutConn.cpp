/*
 * Sends JSON requests to an HTTP API and logs their outcome, using a database connection of its
 * own beside the module's. RequestJson() is the main path: it reads the address and credentials
 * through AbreDadosAPI(), sends the request, settles the result text and passes everything to
 * GravaLogIntegracao(). The connection takes its login from the library data module, which
 * therefore has to exist when it connects. Both queries are shared by the methods, so
 * AbreDadosAPI() and AbreRecurso() close theirs before binding new values.
 */
#include "BrivantaCheckoutConn.h"

#include "Rotinas.h"
#include "Settings.h"
#include "U_Datamodule_Library.h"

#include "core/Error.h"
#include "http/HttpClient.h"
#include "ui/Clock.h"

#include <stdexcept>

using erp::Value;
using erp::db::Database;
using erp::db::Query;

namespace {

/// How long a statement of the integration's connection waits for a row another transaction
/// holds (the module's own "Data_Base" among them) before it fails.
constexpr long EsperaBloqueioPadraoMs = 10000;

// The JSON library expects UTF-8 in its strings and its dump() throws on anything else;
// toStdString() delivers exactly that.
std::string utf8(const QString &texto)
{
    return texto.toStdString();
}

/// What the log keeps of a reply: the peer decides its length, the log does not grow with it.
constexpr qsizetype LimiteRetornoLog = 64 * 1024;

QString retornoParaLog(const QString &retorno)
{
    // Sizes here are UTF-16 units, not bytes: up to 65536 units pass unchanged.
    if (retorno.size() <= LimiteRetornoLog)
        return retorno;
    // If the last unit kept is the first half of a surrogate pair, the cut moves back by one so
    // that no broken character is stored. With its 13-character mark, a cut text has at most 65549
    // units.
    qsizetype corte = LimiteRetornoLog;
    if (retorno.at(corte - 1).isHighSurrogate())
        --corte;
    return retorno.left(corte) + QStringLiteral(" [...cortado]");
}

/// The number an API key text stands for; nullopt when it is not one.
std::optional<double> chaveNumerica(const QString &AIdAPI)
{
    // " 12 " gives 12, while "abc" or an empty text gives nullopt, which the callers treat as "not
    // found" without running a query.
    bool ok = false;
    const double chave = AIdAPI.trimmed().toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return chave;
}

// The log's texts for one outcome: situacao goes to the log row and ultimaMensagem to the
// resource's row. Both point to string literals, so copies of the struct stay valid. resolve is 0
// for a 2xx status and 1 for the others.
struct Faixa
{
    const char *situacao;
    const char *ultimaMensagem;
    int resolve;
};

/// The log's outcome of a status.
Faixa faixaDoStatus(int status)
{
    // The ranges leave gaps that fall through to the last line: 404 is a client pendency, 503 a
    // server one, but 422 or 100 ends as "ERRO DESCONHECIDO". The 10061 tested below is no HTTP
    // status but the Windows socket code for a refused connection.
    if (status >= 200 && status <= 299)
        return {"Integração Concluida", "Integração OK", 0};
    if (status >= 300 && status <= 414)
        return {"Integração Pendente (Cliente)", "Integração com pendências", 1};
    if (status >= 500 && status <= 511)
        return {"Integração Pendente (Servidor)", "Integração com pendências", 1};
    if (status == 10061)
        return {"Conexão Recusada (Servidor não está online)", "Não Houve Integração", 1};
    return {"ERRO DESCONHECIDO", "Integração com pendências", 1};
}

QString identificadorDoMetodo(const QString &metodo)
{
    // Expects a name made by RetornaMetodoRequisicao(). Whatever is not one of these four is
    // logged as PATCH.
    if (metodo == QLatin1String("POST"))
        return QStringLiteral("INCLUSÃO");
    if (metodo == QLatin1String("PUT"))
        return QStringLiteral("ALTERAÇÃO");
    if (metodo == QLatin1String("GET"))
        return QStringLiteral("CONSULTA");
    if (metodo == QLatin1String("DELETE"))
        return QStringLiteral("EXCLUSÃO");
    return QStringLiteral("PATCH");
}

} // namespace

TBrivantaCheckoutConn::TBrivantaCheckoutConn(QObject *AOwner)
    : QObject(AOwner)
    , FDConnection(new Database(this))
    , TDadosAPI(new Query(FDConnection, this))
    , TIntegracaoRecurso(new Query(FDConnection, this))
{
    setObjectName(QStringLiteral("BrivantaCheckoutConn"));
    FDConnection->setObjectName(QStringLiteral("FDConnection"));
    FDConnection->setDatabaseName(QStringLiteral("FDConnection"));
    // Both hooks are in place before any method can open the connection, so its first statement
    // already runs with the right login, role and lock time-out.
    FDConnection->beforeConnect = [this](Database &db) { FDConnectionBeforeConnect(db); };
    FDConnection->afterConnect = [this](Database &db) { FDConnectionAfterConnect(db); };

    // One trailing slash is cut because RequestJson() adds its own: "base/" becomes "base" and
    // then "base/service". A URL that is just "/" becomes empty and so counts as missing too.
    TDadosAPI->setObjectName(QStringLiteral("TDadosAPI"));
    // Oracle reads an empty text as null: an empty address is no address.
    TDadosAPI->setSql(
        {QStringLiteral("SELECT ID_INTEGRACAO_API, NOME,"),
         QStringLiteral(
             "       NULLIF(CASE WHEN URL LIKE '%/' THEN SUBSTR(URL, 1, LENGTH(URL) - 1)"),
         QStringLiteral("                   ELSE URL END, '') AS URL,"),
         QStringLiteral("       TRIM(USUARIO) AS USUARIO, TRIM(SENHA) AS SENHA,"),
         QStringLiteral("       TRIM(TOKEN) AS TOKEN"),
         QStringLiteral("  FROM NUVRA_MAT.INTEGRACAO_API"),
         QStringLiteral(" WHERE ID_INTEGRACAO_API = :id_integracao_api")});

    // The name is compared without regard to case, and among duplicates the lowest ID wins. With
    // exige_url at 0 a resource is found even if its API has no address, which the log needs; with
    // 1 such a resource is left out.
    TIntegracaoRecurso->setObjectName(QStringLiteral("TIntegracaoRecurso"));
    // An empty name matches nothing, as on Oracle: calls made without a resource name (the token
    // request among them) are never logged.
    TIntegracaoRecurso->setSql(
        {QStringLiteral("SELECT R.ID_INTEGRACAO_RECURSO, R.STORED_PROCEDURE"),
         QStringLiteral("  FROM NUVRA_MAT.INTEGRACAO_RECURSO R"),
         QStringLiteral(
             "  JOIN NUVRA_MAT.INTEGRACAO_API A ON A.ID_INTEGRACAO_API = R.ID_INTEGRACAO_API"),
         QStringLiteral(" WHERE R.ID_INTEGRACAO_API = :id_integracao_api"),
         QStringLiteral("   AND UPPER(R.NOME_RECURSO) = UPPER(NULLIF(:nome_recurso, ''))"),
         QStringLiteral("   AND (:exige_url = 0 OR NULLIF(A.URL, '') IS NOT NULL)"),
         QStringLiteral(" ORDER BY R.ID_INTEGRACAO_RECURSO"),
         QStringLiteral(" LIMIT 1")});
}

TBrivantaCheckoutConn::~TBrivantaCheckoutConn()
{
    FDConnection->close();
}

void TBrivantaCheckoutConn::FDConnectionBeforeConnect(Database &Conexao)
{
    // There is no application server here, so the session's login is the library data module's.
    if (!DataModule_Library)
        throw erp::Error(QStringLiteral("Não foi possível conectar ao banco de dados."));
    const Database &origem = *DataModule_Library->Database1;
    // Only the login parameters are copied, and only when the connection is about to open, so it
    // uses what the data module holds at that moment. Empty ones are left out instead of being
    // passed on blank.
    QStringList parametros;
    for (const char *nome : {"SERVER NAME", "HOST", "PORT", "USER NAME", "PASSWORD"}) {
        const QString valor = origem.param(QLatin1String(nome));
        if (!valor.isEmpty())
            parametros << QLatin1String(nome) + QLatin1Char('=') + valor;
    }
    Conexao.setParams(parametros);
}

void TBrivantaCheckoutConn::FDConnectionAfterConnect(Database &Conexao)
{
    // PostgreSQL reads a bare number here as milliseconds, so the default makes a statement fail
    // after waiting 10 seconds for a lock. The false in set_config keeps the setting for the whole
    // session, not just for one transaction.
    const long espera = erp::settings::milliseconds(QStringLiteral("integracao/lock_timeout_ms"),
                                                    EsperaBloqueioPadraoMs);
    // The role is set first so that the rest runs under it. Unlike the data module's own set-up,
    // this one sets no current company.
    Conexao.exec(QStringLiteral("SET ROLE nuvra_user"));
    Conexao.exec(QStringLiteral("SELECT NUVRA.SET_NLS_PARAMETERS()"));
    Conexao.exec(QStringLiteral("SELECT set_config('lock_timeout', $1, false)"),
                 {Value(QString::number(espera))});
}

bool TBrivantaCheckoutConn::AbreDadosAPI(const QString &AIdAPI)
{
    // Closing first drops the row of an earlier call, so after a bad key nothing old can be read.
    // False means a bad key or no such row; on true the query stays open on the row for the caller
    // to read and close.
    TDadosAPI->close();
    const std::optional<double> chave = chaveNumerica(AIdAPI);
    if (!chave)
        return false;
    TDadosAPI->setParam(QStringLiteral("id_integracao_api"), Value(*chave));
    TDadosAPI->open();
    return !TDadosAPI->isEmpty();
}

bool TBrivantaCheckoutConn::AbreRecurso(const QString &AIdAPI,
                                        const QString &ANomeRecurso,
                                        bool AExigeUrl)
{
    // Same contract as AbreDadosAPI(): false for a bad key or no match, and on true the query is
    // left open for the caller.
    TIntegracaoRecurso->close();
    const std::optional<double> chave = chaveNumerica(AIdAPI);
    if (!chave)
        return false;
    TIntegracaoRecurso->setParam(QStringLiteral("id_integracao_api"), Value(*chave));
    TIntegracaoRecurso->setParam(QStringLiteral("nome_recurso"), Value(ANomeRecurso));
    TIntegracaoRecurso->setParam(QStringLiteral("exige_url"), Value(AExigeUrl ? 1 : 0));
    TIntegracaoRecurso->open();
    return !TIntegracaoRecurso->isEmpty();
}

bool TBrivantaCheckoutConn::RecursoHabilitado(const QString &AIdAPI, const QString &ANomeRecurso)
{
    // Enabled means that the resource is registered and its API has an address. Only the existence
    // of the row matters, so the query is closed at once.
    const bool habilitado = AbreRecurso(AIdAPI, ANomeRecurso, true);
    TIntegracaoRecurso->close();
    return habilitado;
}

QString TBrivantaCheckoutConn::RetornaNomeServico(const QString &AIdAPI, const QString &ANomeRecurso)
{
    // Stricter than the lookup that follows: "12.5" would pass chaveNumerica() but is refused here
    // with an exception.
    bool inteiro = false;
    AIdAPI.toLongLong(&inteiro);
    if (!inteiro)
        throw erp::Error(QStringLiteral("'%1' não é um valor inteiro válido").arg(AIdAPI));
    // The resource's own name is the answer when no row is found; a found row replaces it with its
    // STORED_PROCEDURE.
    QString servico = ANomeRecurso;
    if (AbreRecurso(AIdAPI, ANomeRecurso, true))
        servico = TIntegracaoRecurso->fieldByName(QStringLiteral("STORED_PROCEDURE")).asString();
    TIntegracaoRecurso->close();
    return servico;
}

nlohmann::ordered_json TBrivantaCheckoutConn::RetornaHeadJson(const QString &ADocumento,
                                                              const QString &AOperacao,
                                                              const QString &Aid_integracao)
{
    // The last argument turns parse exceptions off, so bad text gives a discarded value that fails
    // is_number() and raises the module's own error. The text "15" enters the JSON as the bare
    // number 15, while "abc", "007" or a quoted number is refused.
    nlohmann::ordered_json numero = nlohmann::ordered_json::parse(utf8(Aid_integracao),
                                                                  nullptr,
                                                                  false);
    if (!numero.is_number())
        throw erp::Error(QStringLiteral("'%1' não é um número válido").arg(Aid_integracao));
    nlohmann::ordered_json head;
    head["documento"] = utf8(ADocumento);
    head["operacao"] = utf8(AOperacao);
    head["id_integracao"] = numero;
    return head;
}

QDateTime TBrivantaCheckoutConn::Agora()
{
    // Milliseconds are dropped: 10:20:30.456 becomes 10:20:30.
    QDateTime t = erp::ui::localNow();
    t.setTime(QTime(t.time().hour(), t.time().minute(), t.time().second()));
    return t;
}

QString TBrivantaCheckoutConn::RetornaOperacao(const QString &AOperacao)
{
    // The whole text is compared, with case: "D" gives delete, but "d", "DELETE" or an empty text
    // gives update. RetornaMetodoRequisicao() differs in looking at the first letter only.
    if (AOperacao == QLatin1String("D"))
        return QStringLiteral("delete");
    if (AOperacao == QLatin1String("I"))
        return QStringLiteral("insert");
    return QStringLiteral("update");
}

nlohmann::ordered_json TBrivantaCheckoutConn::RetornaJsonErro(const QString &AMensagem)
{
    nlohmann::ordered_json erro;
    // A fixed text, whatever happened. RequestJson() reports the actual status apart from this, in
    // AStatusCode.
    erro["errorCode"] = "404";
    erro["status"] = "Erro";
    erro["message"] = utf8(AMensagem);
    return erro;
}

QString TBrivantaCheckoutConn::RetornaJsonPedidoExpirado()
{
    // Taken once, so the product, the order and the payment carry the same UTC moment. The quoted
    // Z is written literally.
    const std::string agoraUtc = utf8(
        erp::ui::localNow().toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz'Z'")));
    nlohmann::ordered_json pagamento;
    pagamento["$id"] = "3";
    pagamento["price"] = "0";
    pagamento["numberOfPayments"] = "1";
    pagamento["createdDate"] = agoraUtc;
    pagamento["status"] = "EXPIRED";
    nlohmann::ordered_json pedido;
    pedido["$id"] = "2";
    pedido["orderNumber"] = "";
    pedido["createdDate"] = agoraUtc;
    pedido["payment"] = pagamento;
    nlohmann::ordered_json raiz;
    raiz["$id"] = "1";
    raiz["productId"] = "";
    raiz["createdDate"] = agoraUtc;
    // Assigning a JSON object copies it, which is why the objects are filled from the inside out.
    // The explicit array() keeps the single order inside a list.
    raiz["orders"] = nlohmann::ordered_json::array({pedido});
    return QString::fromStdString(raiz.dump());
}

QString TBrivantaCheckoutConn::RetornaMetodoRequisicao(const QString &AOperacao)
{
    // Only the first letter counts, so "I" and "INSERT" both give POST. An empty text becomes the
    // null character and, like lower case or an unknown letter, ends as PATCH.
    const char16_t letra = AOperacao.isEmpty() ? u'\0' : AOperacao.at(0).unicode();
    switch (letra) {
    case u'I':
        return QStringLiteral("POST");
    case u'U':
        return QStringLiteral("PUT");
    case u'G':
        return QStringLiteral("GET");
    case u'D':
        return QStringLiteral("DELETE");
    default:
        return QStringLiteral("PATCH");
    }
}

void TBrivantaCheckoutConn::GravaLogIntegracao(const QString &AIdAPI,
                                               const QString &ARecurso,
                                               const QString &AMetodo,
                                               int AStatusCode,
                                               const QString &AChave,
                                               const QString &AJsonEnvio,
                                               const QString &AJsonRetorno)
{
    const Faixa faixa = faixaDoStatus(AStatusCode);
    try {
        // Passes false so that a call that failed for want of an address is still logged. An
        // unknown resource leaves no trace at all.
        if (!AbreRecurso(AIdAPI, ARecurso, false)) {
            TIntegracaoRecurso->close();
            return;
        }
        // Taken out before the query closes, since both statements of the transaction need it.
        const Value recurso
            = TIntegracaoRecurso->fieldByName(QStringLiteral("ID_INTEGRACAO_RECURSO")).value();
        TIntegracaoRecurso->close();
        const QDateTime momento = Agora();
        // The log row and the resource's pointer are written in one transaction and share the same
        // moment, so PONTEIRO_INTEGRACAO matches the TIMESTAMP_LOG of the row just added.
        FDConnection->transact([&] {
            const double chave = ProximoValorSequencia(
                QStringLiteral("NUVRA_MAT.SQ_INTEGRACAO_LOG"));
            // $9 is used twice: JSON_RETORNO and MENSAGEM_RETORNO receive the same text, shortened
            // by retornoParaLog(). The JSON sent is stored whole.
            FDConnection
                ->exec(QStringLiteral(
                           "INSERT INTO NUVRA_MAT.INTEGRACAO_LOG (ID_INTEGRACAO_LOG, "
                           "ID_INTEGRACAO_RECURSO, TIMESTAMP_LOG, IDENTIFICADOR, CHAVE, SITUACAO, "
                           "RESOLVE_INTEGRACAO, JSON_ENVIO, JSON_RETORNO, MENSAGEM_RETORNO) "
                           "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $9)"),
                       {Value(chave),
                        recurso,
                        Value(momento),
                        Value(identificadorDoMetodo(AMetodo)),
                        Value(AChave),
                        Value(QString::fromUtf8(faixa.situacao)),
                        Value(faixa.resolve),
                        Value(AJsonEnvio),
                        Value(retornoParaLog(AJsonRetorno))});
            FDConnection->exec(QStringLiteral("UPDATE NUVRA_MAT.INTEGRACAO_RECURSO SET "
                                              "PONTEIRO_INTEGRACAO = $1, ULTIMA_MENSAGEM = $2 "
                                              "WHERE ID_INTEGRACAO_RECURSO = $3"),
                               {Value(momento),
                                Value(QString::fromUtf8(faixa.ultimaMensagem)),
                                recurso});
        });
    } catch (...) {
        // The call went through or failed on its own account; a log that could not be written
        // must not change what the caller is told.
        TIntegracaoRecurso->close();
    }
}

double TBrivantaCheckoutConn::ProximoValorSequencia(const QString &ASequencia)
{
    // Uses the integration's own connection, so the number is drawn in the same session that
    // inserts the log row.
    return ProximoSequencial(*FDConnection, ASequencia);
}

// Returns "OK" or an error JSON, with the reply's body in AJsonRetorno and its status in
// AStatusCode. A failed request is reported through the result, not thrown. When no reply arrives
// AStatusCode keeps the value it came in with, and that value is logged, so the caller must set it
// beforehand.
QString TBrivantaCheckoutConn::RequestJson(const QString &AIdAPI,
                                           const QString &AOperacao,
                                           const QString &AServico,
                                           const QString &ARecurso,
                                           const QString &Aid_integracao,
                                           const nlohmann::ordered_json &AJson,
                                           const QString &AParametro,
                                           int &AStatusCode,
                                           QString &AJsonRetorno,
                                           const QString &AMetodoLog,
                                           TAutenticacao AAutenticacao,
                                           bool AVerificaVigencia,
                                           bool ADataVigente)
{
    AJsonRetorno.clear();
    const QString metodo = RetornaMetodoRequisicao(AOperacao);
    // Chosen separately from the method sent, so a call can be logged under another operation than
    // its HTTP verb suggests.
    const QString metodoLog = RetornaMetodoRequisicao(AMetodoLog);
    // Serialized once, so the log shows the same text that was sent.
    const std::string envio = AJson.dump();
    const QString jsonEnvio = QString::fromStdString(envio);

    // Holds the error message; while it is empty the call counts as successful.
    std::optional<QString> falha;
    QString retornoLog;
    // The field is read only if a row was opened, thanks to the short circuit. Both cases end in
    // the same message with status 500, and no request is sent.
    if (!AbreDadosAPI(AIdAPI) || TDadosAPI->fieldByName(QStringLiteral("URL")).isNull()) {
        const QString mensagem = QStringLiteral("URL API não informado.");
        AStatusCode = 500;
        AJsonRetorno = QString::fromStdString(RetornaJsonErro(mensagem).dump());
        falha = mensagem;
    } else {
        erp::http::Request pedido = erp::settings::httpRequest();
        pedido.method = utf8(metodo);
        // AServico goes into the address and ARecurso only into the log. Service "pedido" with
        // parameter "15" gives base/pedido/15; without a parameter it is base/pedido.
        QString recurso = AServico;
        if (!AParametro.isEmpty())
            recurso += QLatin1Char('/') + AParametro;
        pedido.url = utf8(TDadosAPI->fieldByName(QStringLiteral("URL")).asString()
                          + QLatin1Char('/') + recurso);
        pedido.followRedirects = true;
        // Any other value of AAutenticacao uses the bearer token.
        if (AAutenticacao == TAutenticacao::BASIC) {
            pedido.basic = erp::http::BasicCredentials{
                utf8(TDadosAPI->fieldByName(QStringLiteral("USUARIO")).asString()),
                utf8(TDadosAPI->fieldByName(QStringLiteral("SENHA")).asString())};
        } else {
            pedido.bearer = utf8(TDadosAPI->fieldByName(QStringLiteral("TOKEN")).asString());
        }
        pedido.headers = {{"Content-Type", "application/json"}};
        pedido.body = envio;
        // Closed once the last field has been read and before the network wait, so the query does
        // not stay open while the peer answers.
        TDadosAPI->close();

        QString corpo;
        try {
            const erp::http::Response resposta = erp::http::send(pedido);
            corpo = QString::fromStdString(resposta.body);
            AJsonRetorno = corpo;
            AStatusCode = static_cast<int>(resposta.status);
            if (resposta.status > 299) {
                // An empty 404 outside the valid period is not an error: the caller gets the
                // made-up expired order and "OK", while AStatusCode stays 404 and the log keeps
                // the empty body. With a body, or within the period, the same 404 is a failure,
                // and AJsonRetorno keeps the raw reply.
                if (AVerificaVigencia && corpo.isEmpty() && resposta.status == 404 && !ADataVigente)
                    AJsonRetorno = RetornaJsonPedidoExpirado();
                else
                    falha = QStringLiteral("Erro ao executar ") + corpo;
            }
        } catch (const erp::http::TransportError &) {
            // There is no body to quote here, and AJsonRetorno stays empty from the clear() at the
            // top.
            falha = QStringLiteral("Erro ao executar ");
        } catch (const std::invalid_argument &) {
            falha = QStringLiteral("Erro ao executar ");
        }
        retornoLog = corpo;
    }

    QString resultado = QStringLiteral("OK");
    // On failure the caller and the log receive the same JSON, which takes the place of the raw
    // body; for a reply above 299 the body is still inside its message.
    if (falha) {
        resultado = QString::fromStdString(RetornaJsonErro(*falha).dump());
        retornoLog = resultado;
    }
    // Comes after the result is settled and swallows its own errors, so a log that fails cannot
    // change what is returned. Aid_integracao becomes the log's CHAVE.
    GravaLogIntegracao(AIdAPI,
                       ARecurso,
                       metodoLog,
                       AStatusCode,
                       Aid_integracao,
                       jsonEnvio,
                       retornoLog);
    return resultado;
}
