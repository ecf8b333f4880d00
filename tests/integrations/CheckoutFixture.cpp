/*
 * Supplies checkout tests with a fake payment provider and a set of database rows to work on. The
 * provider answers from a table keyed by method and path, which a test fills through responde.
 * SetUp opens two database connections, one for the fixture's own statements and one lent to the
 * library's data module, then inserts the base rows. The builder methods add further rows under
 * fresh keys; TearDown finds them through the recorded keys or through the row they belong to, and
 * deletes dependent rows before those they refer to. The reading helpers return rows as JSON for
 * comparison.
 */
#include "CheckoutFixture.h"

#include "support/PlainPeerSettings.h"

#include "frame/U_Datamodule_Library.h"

#include <QDateTime>
#include <QFile>

#include <chrono>
#include <ctime>
#include <thread>

namespace erp::test {

// The server is already running when the constructor ends. Requests that arrive before a test has
// called responde get 404.
FakeProvedor::FakeProvedor()
{
    inicia();
}

// Serves the same routes, with the certificate and key handed to the server.
FakeProvedor::FakeProvedor(const std::string &cert, const std::string &key)
    : m_servidor(cert, key)
{
    inicia();
}

// The key is the method, a space and the path, such as "POST /api/links". An answer stays in force
// for repeated requests until the same key is set again. The lock is needed because the request
// handler reads the map while a test may be changing it.
void FakeProvedor::responde(const std::string &metodoCaminho, Resposta resposta)
{
    std::lock_guard lock(m_mutex);
    m_respostas[metodoCaminho] = std::move(resposta);
}

void FakeProvedor::inicia()
{
    const auto atende = [this](const httplib::Request &request, httplib::Response &response) {
        // What goes out when nothing is registered for the method and path: 404, no body, no
        // delay.
        Resposta resposta{404, {}, 0};
        {
            // The answer is copied under the lock and the lock is released before any delay, so a
            // slow answer holds up neither responde nor other requests.
            std::lock_guard lock(m_mutex);
            const auto it = m_respostas.find(request.method + " " + request.path);
            if (it != m_respostas.end())
                resposta = it->second;
        }
        // The token route also checks the credentials: user and password joined by a colon, in
        // Base64, so a and b would give "Basic YTpi". A wrong or absent header replaces the
        // registered answer, its delay included; a correct one lets that answer through, or the
        // 404 if there is none.
        if (request.path == "/api/oauth/token") {
            const std::string basic = "Basic "
                                      + QByteArray(
                                            std::string(Usuario).append(":").append(Senha).c_str())
                                            .toBase64()
                                            .toStdString();
            if (request.get_header_value("Authorization") != basic)
                resposta = {401, R"({"error":"invalid_client"})", 0};
        }
        if (resposta.atrasoMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(resposta.atrasoMs));
        response.status = resposta.status;
        if (!resposta.corpo.empty())
            response.set_content(resposta.corpo, "application/json");
    };
    // Matches every path, so one handler serves all five methods and the lookup inside it decides
    // the answer.
    const char *todos = "/(.*)";
    m_servidor.server().Get(todos, atende);
    m_servidor.server().Post(todos, atende);
    m_servidor.server().Put(todos, atende);
    m_servidor.server().Delete(todos, atende);
    m_servidor.server().Patch(todos, atende);
    // Starts after the routes are in place, so that no request can arrive while they are still
    // being added.
    m_servidor.start();
}

void CheckoutTest::SetUp()
{
    // Local time differs from UTC, so a mix-up of the two shows.
    qputenv("TZ", "America/Sao_Paulo");
    // Makes the C library read TZ again; changing the variable alone need not affect time
    // functions already in use.
    tzset();
    // Being separate sessions, the fixture sees what the module wrote only once the module has
    // committed it.
    m_admin.reset(connect());
    m_hospedeiro.reset(connect());
    ASSERT_TRUE(m_pasta.isValid());
    m_configAnterior = qgetenv("NUVRA_CONFIG");
    qputenv("NUVRA_CONFIG", QFile::encodeName(m_pasta.filePath(QStringLiteral("nuvra.ini"))));
    // Written before the data module is created, so the module finds the test's settings from the
    // start.
    configura({});

    DataModule_Library = new TDataModule_Library();
    erp::db::Database &db = *DataModule_Library->Database1;
    // The module works on a connection that m_hospedeiro still holds, so the module has to be gone
    // before that holder lets go. TearDown deletes it first.
    db.adoptHandle(m_hospedeiro.get());
    db.setParams(db.params() << QStringLiteral("USER NAME=VENDAS"));

    // From here the rows go in with the referenced ones first: the customer needs the entity, and
    // the product needs the line.
    m_empresa = chave();
    sql(QStringLiteral("insert into nuvra_fis.empresa (codigo_empresa, razao_social) values ($1, "
                       "'Frigorífico Teste')"),
        {Value(m_empresa)});
    m_entidade = chave();
    const qint64 entidade = m_entidade;
    sql(QStringLiteral("insert into nuvra_ven.entidade (id_entidade, codigo_entidade, nome) values "
                       "($1, $1, 'Cliente')"),
        {Value(entidade)});
    m_cliente = chave();
    sql(QStringLiteral("insert into nuvra_fin.cliente (codigo_cliente, id_entidade, razao_social) "
                       "values ($1, $2, 'Cliente')"),
        {Value(m_cliente), Value(entidade)});
    m_linha = chave();
    sql(QStringLiteral("insert into nuvra_ven.linha (sequencial_linha, codigo_linha, descricao) "
                       "values ($1, $1, 'Bovinos')"),
        {Value(m_linha)});
    m_produtoKg = produto(QStringLiteral("Picanha bovina resfriada"), QStringLiteral("KG"), 1.2);

    // The base address ends in /api/ and the resources hold the remainder, so "oauth/token" leads
    // to /api/oauth/token, the path on which the fake checks credentials.
    m_api = novaApi(QString::fromStdString(m_provedor.baseUrl()) + QStringLiteral("/api/"));
    recursosCielo(m_api);
    m_especie = especie(m_api, 1);
}

void CheckoutTest::TearDown()
{
    // Goes first because a transaction still open on the module's connection could hold locks that
    // the deletes below would wait for.
    delete DataModule_Library;
    DataModule_Library = nullptr;
    // The order's dependent rows go before the order itself. Items, history, notifications and
    // links to receivables are found by order number, so their own keys need not be recorded.
    for (const qint64 p : m_pedidos) {
        for (const char *t :
             {"delete from nuvra_ven.historico_transacao_cartao where sequencial_pedido = $1",
              "delete from nuvra_ven.notificacao_link_pgto where sequencial_pedido = $1",
              "delete from nuvra_fin.relacionamento_titulo_receber where sequencial_pedido = $1",
              "delete from nuvra_ven.item_pedido where sequencial_pedido = $1",
              "delete from nuvra_ven.pedido where sequencial_pedido = $1"})
            sql(QString::fromUtf8(t), {Value(p)});
    }
    for (const qint64 t : m_titulos)
        sql(QStringLiteral("delete from nuvra_fin.titulo_receber where id_titulo_receber = $1"),
            {Value(t)});
    // Payment kinds lie between two others: orders refer to them, so they go after the orders, and
    // they refer to an API, so they go before the APIs.
    for (const qint64 e : m_especies)
        sql(QStringLiteral("delete from nuvra_fin.especie_cobranca where id_especie_cobranca = $1"),
            {Value(e)});
    for (const qint64 a : m_apis) {
        // Log rows know only their resource, so they are found through the API's resources and
        // must be deleted while those resources still exist.
        sql(QStringLiteral(
                "delete from nuvra_mat.integracao_log where id_integracao_recurso in (select "
                "id_integracao_recurso from nuvra_mat.integracao_recurso where id_integracao_api = "
                "$1)"),
            {Value(a)});
        sql(QStringLiteral("delete from nuvra_mat.integracao_recurso where id_integracao_api = $1"),
            {Value(a)});
        sql(QStringLiteral("delete from nuvra_mat.integracao_api where id_integracao_api = $1"),
            {Value(a)});
    }
    // Products can go now that the order items using them are gone; the line follows, since
    // products refer to it.
    for (const qint64 p : m_produtos)
        sql(QStringLiteral("delete from nuvra_ven.produto where sequencial_produto = $1"),
            {Value(p)});
    sql(QStringLiteral("delete from nuvra_ven.linha where sequencial_linha = $1"), {Value(m_linha)});
    sql(QStringLiteral("delete from nuvra_fin.cliente where codigo_cliente = $1"),
        {Value(m_cliente)});
    sql(QStringLiteral("delete from nuvra_ven.entidade where id_entidade = $1"),
        {Value(m_entidade)});
    // Nothing in this fixture inserts parameters. This clears the ones a test added for the
    // company, without which the company row could not be left free of references.
    sql(QStringLiteral("delete from nuvra_ven.parametros where codigo_empresa = $1"),
        {Value(m_empresa)});
    sql(QStringLiteral("delete from nuvra_fis.empresa where codigo_empresa = $1"),
        {Value(m_empresa)});
    // A null value means the variable was not set before, so it is removed instead of being left
    // defined and empty.
    if (m_configAnterior.isNull())
        qunsetenv("NUVRA_CONFIG");
    else
        qputenv("NUVRA_CONFIG", m_configAnterior);
}

// Runs on the fixture's own connection, apart from any transaction the module has open.
Value CheckoutTest::sql(const QString &texto, const std::vector<Value> &params)
{
    return execOn(m_admin.get(), texto, params);
}

qint64 CheckoutTest::chave()
{
    return uniqueKey(m_admin.get());
}

// Replaces the whole file, so a test passes its complete settings every time and not just the
// changed ones.
void CheckoutTest::configura(const QString &conteudo)
{
    QFile arquivo(m_pasta.filePath(QStringLiteral("nuvra.ini")));
    ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The module's own lock wait applies: tests running beside this one may hold a table for a
    // moment, which a short wait would turn into a failure of an operation that is fine.
    // The fake provider listens on plain http: credentials may go to it, and to it only.
    QString texto = conteudo;
    // If the text has an [http] section, the setting goes directly below its heading, before the
    // test's own entries; otherwise a new section is appended. Text without that section must end
    // in a line break, or the heading would join its last line.
    const QString http = QStringLiteral("[http]\n");
    if (texto.contains(http))
        texto.replace(http, http + QString::fromLatin1(kPlainPeerSetting));
    else
        texto += http + QString::fromLatin1(kPlainPeerSetting);
    arquivo.write(texto.toUtf8());
}

// A null url is stored as SQL null, while an empty one stays an empty string, so tests can tell
// the two apart. The stored token is valid for one day from now, which means a test starts with a
// usable token and has to change the row to force a new request.
qint64 CheckoutTest::novaApi(const QString &url)
{
    const qint64 api = chave();
    sql(QStringLiteral(
            "insert into nuvra_mat.integracao_api (id_integracao_api, nome, url, usuario, senha, "
            "token, validade_token) values ($1, 'Cielo', $2, $3, $4, 'tok-vigente', "
            "localtimestamp(0) + interval '1 day')"),
        {Value(api),
         url.isNull() ? Value() : Value(url),
         Value(FakeProvedor::Usuario),
         Value(FakeProvedor::Senha)});
    m_apis.push_back(api);
    return api;
}

// The key is not recorded: TearDown removes resources through their API, so the API should come
// from novaApi.
qint64 CheckoutTest::recurso(qint64 api, const QString &nome, const QString &servico)
{
    const qint64 id = chave();
    sql(QStringLiteral(
            "insert into nuvra_mat.integracao_recurso (id_integracao_recurso, id_integracao_api, "
            "nome_recurso, stored_procedure) values ($1, $2, $3, $4)"),
        {Value(id), Value(api), Value(nome), Value(servico)});
    return id;
}

void CheckoutTest::recursosCielo(qint64 api)
{
    recurso(api, QStringLiteral("Token"), QStringLiteral("oauth/token"));
    recurso(api, QStringLiteral("criarlinkpagamento"), QStringLiteral("links"));
    // These share the service "links" with criarlinkpagamento and differ only by resource name.
    // The name therefore has to be used to find the row, as the path cannot tell them apart.
    for (const char *nome : {"AtualizarLinkPagamento",
                             "ConsultarLinkPagamento",
                             "ExcluirLinkPagamento",
                             "ConsultarPagamentoIDLink"})
        recurso(api, QString::fromLatin1(nome), QStringLiteral("links"));
    for (const char *nome :
         {"ConsultarPagamentoCheckoutOrderNumber", "CancelarTransacao", "CapturarTransacao"})
        recurso(api, QString::fromLatin1(nome), QStringLiteral("orders"));
}

qint64 CheckoutTest::especie(qint64 api, int tipoIntegracao, const QString &tipo)
{
    const qint64 id = chave();
    sql(QStringLiteral(
            "insert into nuvra_fin.especie_cobranca (id_especie_cobranca, descricao, tipo, "
            "tipo_integracao_api, id_integracao_api) values ($1, 'Cartão', $2, $3, $4)"),
        {Value(id), Value(tipo), Value(tipoIntegracao), Value(api)});
    m_especies.push_back(id);
    return id;
}

// Uses the company and customer made in SetUp. The order number comes from the caller and is
// separate from the generated key that is returned.
qint64 CheckoutTest::pedido(qint64 especie, qint64 numero)
{
    const qint64 id = chave();
    sql(QStringLiteral(
            "insert into nuvra_ven.pedido (sequencial_pedido, numero_pedido, codigo_empresa, "
            "codigo_cliente, data_emissao, id_especie_cobranca) "
            "values ($1, $2, $3, $4, localtimestamp(0), $5)"),
        {Value(id), Value(numero), Value(m_empresa), Value(m_cliente), Value(especie)});
    m_pedidos.push_back(id);
    return id;
}

// One generated key serves as both sequence and product code. The weights are passed as Value so
// that a test can leave them null.
qint64 CheckoutTest::produto(const QString &descricao,
                             const QString &unidade,
                             const Value &pesoLiquido,
                             const Value &unidadePeso)
{
    const qint64 id = chave();
    sql(QStringLiteral(
            "insert into nuvra_ven.produto (sequencial_produto, codigo_produto, descricao, "
            "codigo_unidade_medida, sequencial_linha, peso_liquido, unidade_peso) "
            "values ($1, $1, $2, $3, $4, $5, $6)"),
        {Value(id), Value(descricao), Value(unidade), Value(m_linha), pesoLiquido, unidadePeso});
    m_produtos.push_back(id);
    return id;
}

// Fields passed on unwrapped are already Value and can be null, which lets a test describe an item
// that has no weight or has not been dispatched. The item is deleted with its order, so its key is
// not recorded.
qint64 CheckoutTest::item(qint64 pedido, const Item &i)
{
    const qint64 id = chave();
    sql(QStringLiteral(
            "insert into nuvra_ven.item_pedido (sequencial_item_pedido, sequencial_pedido, "
            "sequencial_produto, quantidade, quantidade_peso, quantidade_expedido, valor_unitario, "
            "expedido, tipo_unidade_medida, embalagem, peso_medio) "
            "values ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11)"),
        {Value(id),
         Value(pedido),
         Value(i.produto),
         Value(i.quantidade),
         i.quantidadePeso,
         i.quantidadeExpedido,
         Value(i.valorUnitario),
         i.expedido,
         i.tipoUnidade,
         i.embalagem,
         i.pesoMedio});
    return id;
}

// The entry is dated now and has status 1; tests vary the operation, the authorisation's validity
// and the amount.
void CheckoutTest::historico(qint64 pedido,
                             const QString &operacao,
                             const Value &vigencia,
                             const Value &valor)
{
    sql(QStringLiteral(
            "insert into nuvra_ven.historico_transacao_cartao (sequencial_pedido, operacao, data, "
            "vigencia_autorizacao, valor, status) values ($1, $2, localtimestamp(0), $3, $4, 1)"),
        {Value(pedido), Value(operacao), vigencia, valor});
}

void CheckoutTest::titulo(qint64 pedido, double valor)
{
    const qint64 id = chave();
    sql(QStringLiteral(
            "insert into nuvra_fin.titulo_receber (id_titulo_receber, valor) values ($1, $2)"),
        {Value(id), Value(valor)});
    // Recorded before the link to the order is inserted, so the receivable is still deleted if
    // that second statement fails.
    m_titulos.push_back(id);
    sql(QStringLiteral("insert into nuvra_fin.relacionamento_titulo_receber (id_titulo_receber, "
                       "sequencial_pedido) values ($1, $2)"),
        {Value(id), Value(pedido)});
}

// Counts across all resources of the API, because a log row holds the resource and not the API.
int CheckoutTest::logs(qint64 api)
{
    return int(sql(QStringLiteral("select count(*) from nuvra_mat.integracao_log l join "
                                  "nuvra_mat.integracao_recurso r using (id_integracao_recurso) "
                                  "where r.id_integracao_api = $1"),
                   {Value(api)})
                   .toInt());
}

// The query is placed inside another select, so it must not end in a semicolon. Column names
// become the keys of the object and null columns become JSON null. It is meant for a single row.
nlohmann::json CheckoutTest::linha(const QString &consulta, const std::vector<Value> &params)
{
    const Value texto = sql(QStringLiteral("select row_to_json(x)::text from (") + consulta
                                + QStringLiteral(") x"),
                            params);
    // No row gives JSON null, which a test can check for, instead of an attempt to parse empty
    // text.
    if (texto.isNull())
        return nullptr;
    return nlohmann::json::parse(texto.toString().toStdString());
}

// The newest entry is chosen by its key and not by a time, so entries written within the same
// second still have a definite order.
nlohmann::json CheckoutTest::ultimoLog(qint64 api)
{
    return linha(
        QStringLiteral(
            "select l.* from nuvra_mat.integracao_log l join nuvra_mat.integracao_recurso r "
            "using (id_integracao_recurso) where r.id_integracao_api = $1 "
            "order by l.id_integracao_log desc limit 1"),
        {Value(api)});
}

nlohmann::json CheckoutTest::linhaPedido(qint64 pedido)
{
    return linha(QStringLiteral("select * from nuvra_ven.pedido where sequencial_pedido = $1"),
                 {Value(pedido)});
}

// Unlike linha this returns an array, oldest key first. Aggregating no rows yields SQL null, which
// coalesce turns into an empty array, so callers can ask for the size without checking for null
// first.
nlohmann::json CheckoutTest::historicos(qint64 pedido)
{
    const Value texto
        = sql(QStringLiteral(
                  "select coalesce(json_agg(h order by h.id_historico_transacao_cartao), "
                  "'[]')::text from nuvra_ven.historico_transacao_cartao h "
                  "where h.sequencial_pedido = $1"),
              {Value(pedido)});
    return nlohmann::json::parse(texto.toString().toStdString());
}

} // namespace erp::test
