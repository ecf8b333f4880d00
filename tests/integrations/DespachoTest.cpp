/*
 * Drives a dispatch form against a real database and a scripted lookup manager, then checks what
 * the form shows and what it stores. Each test inserts a load, categories, customers and orders
 * through the fixture helpers, and clienteJ registers the reply for a customer before the check
 * runs. The call to gerenciaConsultaClienteSefaz opens the form modally, and the modal handler
 * pumps the event queue so that the check runs inside that call. Results are then read from the
 * coloured text table, the form's counters, the letter columns on the order, and the occurrence
 * and block history tables. A second fixture adds logins and staff rights to test who may release
 * a load that has unchecked orders.
 */
#include "IntegracoesTest.h"

#include "integrations/U_ExpedicaoLogin.h"
#include "integrations/U_ExpedicaoNovoConsultaClienteSefaz.h"
#include "integrations/U_SEFAZ.h"

#include "core/Error.h"
#include "forms/BaseForms.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>

namespace erp::test {
namespace {

// The column widths are 8, 31, 17 and 12 characters. The 31 of the customer column is 8 for the
// code, 1 for the hyphen and 22 for the name, which is how prefixo builds it.
const QString kSeparador = QStringLiteral(
    "+--------+-------------------------------+-----------------+------------+");
const QString kCabecalho = QStringLiteral(
    "| PEDIDO | CLIENTE                       | SITUAÇÃO SEFAZ  |  BLOQUEADO |");
const QColor kVerde(0, 128, 0);
const QColor kVermelho(255, 0, 0);
const QColor kPreto(0, 0, 0);

struct Linha
{
    QString texto;
    QColor cor;
};

// Holds the form under test and the helpers that insert rows. The helpers take Value where a test
// needs to store null, because null and 0 lead to different results in some of these columns.
class DespachoTest : public IntegracoesTest
{
protected:
    void SetUp() override
    {
        IntegracoesTest::SetUp();
        F = ui::create<TF_ExpedicaoNovoConsultaClienteSefaz>(nullptr);
        F->SEFAZ->IdHTTP1ReadTimeout = 3000;
        // The modal run lets the queued activation run the check, then leaves.
        m_dialogs.onModal(F->name(), [this](QWidget *) {
            // The hook runs before the event pump so that whatever it queues is delivered by that
            // same pump, behind the activation that is already waiting.
            if (antesDaConsulta)
                antesDaConsulta();
            QCoreApplication::processEvents();
            return ui::Result::None;
        });
    }
    void TearDown() override
    {
        // The form is destroyed before the base fixture is taken down, so it does not outlive what
        // the base provides.
        delete F;
        IntegracoesTest::TearDown();
    }

    qint64 romaneio(const Value &local)
    {
        const qint64 k = uniqueKey(conn());
        sql(QStringLiteral("insert into nuvra_ven.romaneio (sequencial_romaneio, local_expedicao) "
                           "values ($1, $2)"),
            {k, local});
        return k;
    }
    // A null consulta still has its orders checked, as the test with one row per outcome shows;
    // only 0 is used here to switch the check off.
    qint64 categoria(const Value &consulta, const Value &remessa)
    {
        const qint64 k = uniqueKey(conn());
        sql(QStringLiteral("insert into nuvra_ven.categoria_pedido (sequencial_categoria_pedido, "
                           "descricao, operacao, consulta_sit_cliente_sefaz, gerar_nota_remessa) "
                           "values ($1, 'CATEGORIA', 'V', $2, $3)"),
            {k, consulta, remessa});
        return k;
    }
    // The key is bound to both sequencial_pedido and numero_pedido, so the number shown in the
    // table is also the key that letra looks up. The first three parameters share one type and are
    // not in column order, so swapping two of them still compiles and only shows up as wrong rows.
    qint64 pedido(qint64 romaneio,
                  qint64 categoria,
                  qint64 cliente,
                  const Value &local = Value(),
                  const Value &remessa = Value())
    {
        const qint64 k = uniqueKey(conn());
        sql(QStringLiteral("insert into nuvra_ven.pedido (sequencial_pedido, numero_pedido, "
                           "codigo_empresa, codigo_cliente, sequencial_categoria_pedido, "
                           "data_emissao, sequencial_romaneio, local_expedicao, "
                           "codigo_cliente_remessa) values ($1, $1, $2, $3, $4, localtimestamp(0), "
                           "$5, $6, $7)"),
            {k, empresa, cliente, categoria, romaneio, local, remessa});
        return k;
    }
    /// A legal-entity customer in SP whose lookups the manager answers with `resposta`.
    qint64 clienteJ(const std::string &resposta, int status = 200)
    {
        // The new number has to be in cnpj before the next two lines, so that the reply is
        // registered under the same number the customer is stored with. Each call replaces cnpj,
        // so a test that needs the number later must copy it first.
        novoCnpj();
        manager.respondePara(cnpj.toStdString(), resposta, status);
        return novoCliente(QStringLiteral("J"), QStringLiteral("SP"));
    }
    // No reply is registered for a natural person, since the check is expected to accept one
    // without asking the manager.
    qint64 clienteF()
    {
        novoCnpj();
        return novoCliente(QStringLiteral("F"), QStringLiteral("SP"));
    }
    // The age in days puts the entries of one customer in order. An "L" from 3 days ago followed
    // by a "B" from 1 day ago means blocked; the reverse means released.
    void historicoBloqueio(qint64 cliente, const char *tipo, int diasAtras)
    {
        sql(QStringLiteral("insert into nuvra_fin.historico_bloqueio_cliente (data, tipo, "
                           "codigo_cliente) values (localtimestamp(0) - make_interval(days => $1), "
                           "$2, $3)"),
            {diasAtras, QString::fromLatin1(tipo), cliente});
    }
    // A column name cannot be a bound parameter, so it is put into the text through %1 while the
    // key stays bound as $1. QString compares null and empty as equal, so an expected empty letter
    // does not tell a null column from an empty one.
    QString letra(qint64 pedido, const char *coluna = "situacao_sefaz_expedicao")
    {
        return sql(QStringLiteral("select %1 from nuvra_ven.pedido where sequencial_pedido = $1")
                       .arg(QLatin1String(coluna)),
                   {pedido})
            .toString();
    }
    qint64 contagem(const QString &tabela, qint64 cliente)
    {
        return sql(QStringLiteral("select count(*) from %1 where codigo_cliente = $1").arg(tabela),
                   {cliente})
            .toInt();
    }
    /// The line of a row as the table shows it.
    static QString prefixo(qint64 pedido, qint64 cliente)
    {
        // Numbers are right-aligned to 8 and the name is padded or cut to exactly 22. Order 98765
        // of customer 12345 gives "|   98765|   12345-CLIENTE 12345         |", where the 13
        // characters of the name are followed by 9 blanks.
        return QStringLiteral("|%1|%2-%3|")
            .arg(pedido, 8)
            .arg(cliente, 8)
            .arg(
                QStringLiteral("CLIENTE %1").arg(cliente).leftJustified(22, QLatin1Char(' '), true));
    }
    // Takes the colour of the first fragment of each text block, so a line in several colours is
    // judged by its start. Text with no explicit foreground reads as black because a default
    // QBrush is black, whereas a block without text gives an invalid colour that equals none of
    // the constants.
    std::vector<Linha> linhas() const
    {
        std::vector<Linha> r;
        for (QTextBlock b = F->redtResultado->document()->begin(); b.isValid(); b = b.next()) {
            const QColor cor = b.begin() != b.end()
                                   ? b.begin().fragment().charFormat().foreground().color()
                                   : QColor();
            r.push_back({b.text(), cor});
        }
        return r;
    }

    TF_ExpedicaoNovoConsultaClienteSefaz *F = nullptr;
    // Empty unless a test sets it; the modal handler checks for that before calling it.
    std::function<void()> antesDaConsulta;
};

// The category has the check switched off but does issue the shipment note, and the order has an
// on-behalf customer, so neither of its two possible rows may be checked. The customer would come
// back as inactive if it were looked up, which makes an unwanted lookup visible.
TEST_F(DespachoTest, ALoadNoCategoryAsksForIsNotChecked)
{
    const qint64 r = romaneio(QStringLiteral("F"));
    const qint64 semConsulta = categoria(0, 1);
    const qint64 cliente = clienteJ(RetornoSefaz("111", "ok", {BlocoSefaz("1", "2", "X")}));
    pedido(r, semConsulta, cliente, QStringLiteral("L"), cliente);
    // Stale values from an imagined earlier load. The call has to reset both even though it
    // returns without opening the window.
    F->bloqueado = true;
    F->qtdeNaoConsultado = 3;
    F->gerenciaConsultaClienteSefaz(double(r));
    EXPECT_TRUE(m_dialogs.modalRuns().isEmpty());
    EXPECT_FALSE(F->bloqueado);
    EXPECT_EQ(F->qtdeNaoConsultado, 0);
    EXPECT_EQ(manager.pedidos(), 0);

    // The second load has no orders at all, so there is no category to ask for the check and the
    // window must stay closed as well.
    F->gerenciaConsultaClienteSefaz(double(romaneio(QStringLiteral("F"))));
    EXPECT_TRUE(m_dialogs.modalRuns().isEmpty()) << "a load without orders";
}

// One load with seven orders, one for each way a row can end. Each outcome is checked on screen,
// in the form's totals and in the database, because the three do not always agree: a customer
// already blocked is displayed as not consulted, yet gets no letter and is not counted.
TEST_F(DespachoTest, EachRowGetsItsLetterOccurrenceAndLine)
{
    const qint64 r = romaneio(QStringLiteral("F"));
    const qint64 cat = categoria(Value(), Value());
    const qint64 jaBloqueado = clienteJ(RetornoSefaz("111", "ok", {BlocoSefaz("1", "1", "X")}));
    // The newest history entry decides. The block here is later than the release, so the customer
    // counts as blocked; the entries of liberado further down are the other way round and it goes
    // through the normal lookup.
    historicoBloqueio(jaBloqueado, "L", 3);
    historicoBloqueio(jaBloqueado, "B", 1);
    const qint64 pessoa = clienteF();
    const std::string ativoXml = RetornoSefaz("111", "ok", {BlocoSefaz("1", "1", "X")});
    const qint64 ativo = clienteJ(ativoXml);
    // Copied now because the next clienteJ call overwrites cnpj, and the stored file name is
    // compared with this number at the end.
    const QString cgcAtivo = cnpj;
    const qint64 inativo = clienteJ(RetornoSefaz("111", "ok", {BlocoSefaz("1", "2", "X")}));
    // A rejection with code 259 is displayed as exempt but stored with the same letter "H" as an
    // active customer, and it creates no block.
    const qint64 isento = clienteJ(RetornoSefaz("259", "Rejeição: CNPJ não cadastrado"));
    // The failure is carried in the body while the HTTP status stays 200, so the form has to
    // recognise it from the text. The row gets "N" and the customer is not blocked.
    const qint64 semConsulta = clienteJ("EspdManNFeException|Timeout;");
    const qint64 liberado = clienteJ(RetornoSefaz("111", "ok", {BlocoSefaz("1", "1", "X")}));
    historicoBloqueio(liberado, "B", 3);
    historicoBloqueio(liberado, "L", 1);

    const qint64 p1 = pedido(r, cat, jaBloqueado);
    const qint64 p2 = pedido(r, cat, pessoa);
    const qint64 p3 = pedido(r, cat, ativo);
    const qint64 p4 = pedido(r, cat, inativo);
    const qint64 p5 = pedido(r, cat, isento);
    const qint64 p6 = pedido(r, cat, semConsulta);
    const qint64 p7 = pedido(r, cat, liberado);

    F->gerenciaConsultaClienteSefaz(double(r));
    ASSERT_EQ(m_dialogs.modalRuns(), QStringList{F->name()});

    // Three heading lines, one line per order and a closing separator, so a table has 4 lines more
    // than it has rows. The first and sixth rows share the status text and differ in the last
    // column and in colour: red for the blocked customer, black for the failed lookup.
    const std::vector<Linha> esperado = {
        {kSeparador, kPreto},
        {kCabecalho, kPreto},
        {kSeparador, kPreto},
        {prefixo(p1, jaBloqueado) + QStringLiteral(" NAO CONSULTADO  |     SIM    |"), kVermelho},
        {prefixo(p2, pessoa) + QStringLiteral(" HABILITADO      |     NÃO    |"), kVerde},
        {prefixo(p3, ativo) + QStringLiteral(" HABILITADO      |     NÃO    |"), kVerde},
        {prefixo(p4, inativo) + QStringLiteral(" BLOQUEADO       |     SIM    |"), kVermelho},
        {prefixo(p5, isento) + QStringLiteral(" ISENTO          |     NÃO    |"), kVerde},
        {prefixo(p6, semConsulta) + QStringLiteral(" NAO CONSULTADO  |     NÃO    |"), kPreto},
        {prefixo(p7, liberado) + QStringLiteral(" HABILITADO      |     NÃO    |"), kVerde},
        {kSeparador, kPreto},
    };
    const std::vector<Linha> obtido = linhas();
    // Stops the test on a different size, since the loop below indexes both vectors with the same
    // counter.
    ASSERT_EQ(obtido.size(), esperado.size());
    for (size_t i = 0; i < esperado.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(obtido[i].texto, esperado[i].texto);
        EXPECT_EQ(obtido[i].cor, esperado[i].cor);
    }
    EXPECT_EQ(F->lblConsultandoRomaneio->text(),
              QStringLiteral("Consultando o Romaneio... %1").arg(r));
    EXPECT_EQ(F->barraProgressoConsulta->value(), 7);

    EXPECT_TRUE(F->bloqueado);
    // Lists the customers that block the load, separated by a carriage return. It holds both the
    // one blocked beforehand and the one this check has just blocked, in row order.
    EXPECT_EQ(F->sMsg, QStringLiteral("%1\r%2").arg(jaBloqueado).arg(inativo));
    // Only the failed lookup counts. The customer that was already blocked is left out although
    // its line also says NAO CONSULTADO.
    EXPECT_EQ(F->qtdeNaoConsultado, 1);
    EXPECT_EQ(manager.pedidos(), 5) << "neither the blocked customer nor the person is looked up";

    struct Esperado
    {
        qint64 pedido;
        qint64 cliente;
        const char *letra;
        int ocorrencias;
        int bloqueios; // rows of the block history, including the test's own
    };
    // An occurrence is expected for each of the five customers looked up, including the failed
    // one. In the last column, the 2 of the first and last rows are the test's own inserts, while
    // the 1 of inativo was written by the form.
    const Esperado linhasBanco[] = {
        {p1, jaBloqueado, "", 0, 2},
        {p2, pessoa, "H", 0, 0},
        {p3, ativo, "H", 1, 0},
        {p4, inativo, "B", 1, 1},
        {p5, isento, "H", 1, 0},
        {p6, semConsulta, "N", 1, 0},
        {p7, liberado, "H", 1, 2},
    };
    for (const Esperado &e : linhasBanco) {
        SCOPED_TRACE(e.cliente);
        EXPECT_EQ(letra(e.pedido), QString::fromLatin1(e.letra));
        EXPECT_EQ(letra(e.pedido, "situacao_sefaz_remessa"), QString());
        EXPECT_EQ(contagem(QStringLiteral("nuvra_fin.ocorrencia_cliente"), e.cliente),
                  e.ocorrencias);
        EXPECT_EQ(contagem(QStringLiteral("nuvra_fin.historico_bloqueio_cliente"), e.cliente),
                  e.bloqueios);
    }

    // The user comparison is made in SQL and cast to int, so the test needs no knowledge of the
    // login it runs under; 1 means the row carries the session's user.
    const db::Result ocorrencia = DataBase().exec(
        QStringLiteral(
            "select historico, tipo_consulta, tipo_ocorrencia, (usuario = session_user)::int, "
            "nome_arquivo, arquivo from nuvra_fin.ocorrencia_cliente "
            "where codigo_cliente = $1"),
        {ativo});
    EXPECT_EQ(ocorrencia.value(0, 0).toString(), QStringLiteral("Consulta Automática Sefaz"));
    EXPECT_EQ(ocorrencia.value(0, 1).toString(), QStringLiteral("Z"));
    EXPECT_EQ(ocorrencia.value(0, 2).toInt(), 0);
    EXPECT_EQ(ocorrencia.value(0, 3).toInt(), 1);
    // The file name is the customer's number followed directly by day, month and year. The date is
    // asked of the database, so a difference between its clock and the test machine's cannot break
    // the comparison.
    EXPECT_EQ(ocorrencia.value(0, 4).toString(),
              cgcAtivo + sql(QStringLiteral("select to_char(localtimestamp, 'DDMMYYYY')")).toString()
                  + QStringLiteral(".xml"));
    EXPECT_EQ(ocorrencia.value(0, 5).toString(), QString::fromStdString(ativoXml));
    // A failed lookup also leaves an occurrence, with this text in place of the usual one.
    EXPECT_EQ(sql(QStringLiteral("select historico from nuvra_fin.ocorrencia_cliente "
                                 "where codigo_cliente = $1"),
                  {semConsulta})
                  .toString(),
              QStringLiteral("Não foi possível efetuar a consulta na Sefaz no momento da Expedição "
                             "por problemas com conexão na Internet."));
    const db::Result bloqueio = DataBase().exec(
        QStringLiteral("select motivo, tipo, tipo_motivo, (usuario = session_user)::int "
                       "from nuvra_fin.historico_bloqueio_cliente where codigo_cliente = $1"),
        {inativo});
    EXPECT_EQ(bloqueio.value(0, 0).toString(), QStringLiteral("NEGATIVADO - INATIVO NA SEFAZ"));
    EXPECT_EQ(bloqueio.value(0, 1).toString(), QStringLiteral("B"));
    EXPECT_EQ(bloqueio.value(0, 2).toInt(), 7);
    EXPECT_EQ(bloqueio.value(0, 3).toInt(), 1);
}

// The first part varies the dispatch place of the load and its orders, and the second the
// on-behalf customer. Natural persons are used wherever the lookup result does not matter, so no
// reply has to be registered for them.
TEST_F(DespachoTest, TheDispatchPlaceAndTheOnBehalfCustomerChooseTheRows)
{
    const qint64 cat = categoria(1, 1);
    struct Caso
    {
        const char *nome;
        Value localRomaneio;
        std::vector<Value> locaisPedidos;
        int linhasVerificadas;
    };
    // A load with place "M" takes only orders marked "L", so neither "M" nor null passes. With
    // place "F" both orders are taken whatever their own place, and a load without a place takes
    // none, even an order marked "L".
    const Caso casos[] = {
        {"M verifica so L",
         QStringLiteral("M"),
         {QStringLiteral("L"), QStringLiteral("M"), Value()},
         1},
        {"outro local verifica todos",
         QStringLiteral("F"),
         {QStringLiteral("L"), QStringLiteral("M")},
         2},
        {"sem local nada", Value(), {QStringLiteral("L")}, 0},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        // Every case gets its own load, so orders inserted for an earlier case cannot add to the
        // line count.
        const qint64 r = romaneio(c.localRomaneio);
        for (const Value &local : c.locaisPedidos)
            pedido(r, cat, clienteF(), local);
        F->gerenciaConsultaClienteSefaz(double(r));
        const std::vector<Linha> obtido = linhas();
        // With nothing to check, the message stands alone without heading or separators. The exact
        // sizes in both branches also show that lines from an earlier run on the same form are not
        // kept.
        if (c.linhasVerificadas == 0) {
            ASSERT_EQ(obtido.size(), 1u);
            EXPECT_EQ(obtido[0].texto, QStringLiteral("NÃO EXISTEM PEDIDOS PARA CONSULTAR"));
        } else {
            EXPECT_EQ(int(obtido.size()), 4 + c.linhasVerificadas);
        }
    }

    // An on-behalf customer of a category that issues the shipment note gives a second row,
    // which writes only the on-behalf letter.
    const qint64 r = romaneio(QStringLiteral("F"));
    const qint64 principal = clienteJ(RetornoSefaz("111", "ok", {BlocoSefaz("1", "1", "X")}));
    // The block keeps the main customer's row from writing a letter. The empty letter and the "H"
    // in the other column can then only come from two separate rows of the same order.
    historicoBloqueio(principal, "B", 1);
    const qint64 remessa = clienteF();
    const qint64 p = pedido(r, cat, principal, Value(), remessa);
    // The same on-behalf customer under a category that does not issue the note, so this order
    // yields a single row. The load has 3 rows in all: two from p and one from semNota, which
    // makes 7 lines.
    const qint64 semNota = pedido(r, categoria(1, 0), clienteF(), Value(), remessa);
    F->gerenciaConsultaClienteSefaz(double(r));
    EXPECT_EQ(letra(p), QString());
    EXPECT_EQ(letra(p, "situacao_sefaz_remessa"), QStringLiteral("H"));
    EXPECT_EQ(letra(semNota), QStringLiteral("H"));
    EXPECT_EQ(letra(semNota, "situacao_sefaz_remessa"), QString());
    EXPECT_EQ(int(linhas().size()), 4 + 3);
}

// The constraint names one customer, so only that customer's block insert is refused. Being "not
// valid", it skips rows already in the table but applies to new ones, and the key is written into
// the text because DDL takes no bound parameters.
TEST_F(DespachoTest, AFailedRowWritesNothingAndCountsAsNotConsulted)
{
    const qint64 r = romaneio(QStringLiteral("F"));
    const qint64 inativo = clienteJ(RetornoSefaz("111", "ok", {BlocoSefaz("1", "2", "X")}));
    const qint64 p = pedido(r, categoria(1, 0), inativo);
    // The block (written after the occurrence) fails: the row's occurrence goes with it.
    sql(QStringLiteral("alter table nuvra_fin.historico_bloqueio_cliente add constraint "
                       "ck_teste_falha check (codigo_cliente <> %1) not valid")
            .arg(inativo));
    F->gerenciaConsultaClienteSefaz(double(r));
    const std::vector<Linha> obtido = linhas();
    ASSERT_EQ(obtido.size(), 5u);
    // Index 3 is the first line after the heading. The error text takes the place of the whole
    // row, so neither order nor customer appears on it.
    EXPECT_EQ(obtido[3].texto, QStringLiteral("***ERRO NA CONSULTA A SEFAZ***"));
    EXPECT_EQ(obtido[3].cor, kVermelho);
    EXPECT_EQ(F->qtdeNaoConsultado, 1);
    // The customer came back inactive, but the block could not be stored, so the load is not
    // reported as blocked; the row is only counted as not consulted.
    EXPECT_FALSE(F->bloqueado);
    EXPECT_EQ(contagem(QStringLiteral("nuvra_fin.ocorrencia_cliente"), inativo), 0);
    EXPECT_EQ(letra(p), QString());
}

TEST_F(DespachoTest, TheWindowCannotCloseWhileTheCheckRuns)
{
    const qint64 r = romaneio(QStringLiteral("F"));
    pedido(r, categoria(1, 0), clienteJ(RetornoSefaz("111", "ok", {BlocoSefaz("1", "1", "X")})));
    // Starts as false so that the test also fails if the queued click is never delivered.
    bool visivelDurante = false;
    // Capturing by reference is sound here because the hook and the call it queues both run inside
    // gerenciaConsultaClienteSefaz below, while the local variable still exists.
    antesDaConsulta = [&] {
        // Runs while the lookup lets window events through.
        QMetaObject::invokeMethod(
            F,
            [&] {
                F->B_Sair->Click();
                visivelDurante = F->isVisible();
            },
            Qt::QueuedConnection);
    };
    F->gerenciaConsultaClienteSefaz(double(r));
    EXPECT_TRUE(visivelDurante);
    EXPECT_EQ(int(linhas().size()), 5) << "the check ran to its end";
}

// Adds three logins that differ in one point each: with the right and a password, without the
// right, and with the right but created without a password. Refusals can then be traced to the
// right or to the password.
class LiberacaoTest : public DespachoTest
{
protected:
    void SetUp() override
    {
        DespachoTest::SetUp();
        // The key is part of each name, which keeps the logins of this test apart from others on
        // the same server.
        const qint64 k = uniqueKey(conn());
        comDireito = QStringLiteral("LIB_%1").arg(k);
        semDireito = QStringLiteral("SEMDIR_%1").arg(k);
        semSenha = QStringLiteral("CONFIA_%1").arg(k);
        for (const QString &papel : {comDireito, semDireito})
            logins.cria(papel, QStringLiteral("Senha#Forte1"));
        logins.cria(semSenha, QString());
        // The login without a password is given the right on purpose, so that only the password
        // check can be what refuses it.
        for (const auto &[papel, libera] :
             {std::pair{comDireito, 1}, std::pair{semDireito, 0}, std::pair{semSenha, 1}}) {
            sql(QStringLiteral("insert into nuvra_rh.funcionario (nome, username, "
                               "libera_pedido_sem_sintegra) values ($1, $1, $2)"),
                {papel, libera});
        }
    }
    // Sets the right of the login the tests are connected with, as opposed to the login typed into
    // the window. Null is stored as null, also when the row already exists.
    void direitoDaSessao(const Value &libera)
    {
        // The card-cancel tests commit a staff row for the same login while they run: this
        // test's own right is set over it inside its transaction, which rolls back.
        sql(QStringLiteral("insert into nuvra_rh.funcionario (nome, username, "
                           "libera_pedido_sem_sintegra) values (session_user, session_user, $1) "
                           "on conflict (username) do update set libera_pedido_sem_sintegra = "
                           "excluded.libera_pedido_sem_sintegra"),
            {libera});
    }

    Logins logins;
    QString comDireito;
    QString semDireito;
    QString semSenha;
};

// Two rights are involved: the session's user must have it for the login window to open, and the
// typed user must have it for the release. The first is granted up front so that each case reaches
// the window.
TEST_F(LiberacaoTest, OnlyTheRightAndAPasswordTheServerCheckedRelease)
{
    direitoDaSessao(1);
    struct Caso
    {
        const char *nome;
        QString usuario;
        QString senha;
        bool conectou;
        const char *mensagem;
    };
    // The first case differs from the real password only in letter case. The last types the user
    // name in lower case although the login was created in upper case, and it must still be
    // accepted. A null message means that the release raises none.
    const Caso casos[] = {
        {"senha errada",
         comDireito,
         QStringLiteral("senha#forte1"),
         false,
         "Senha e usuário não combinam !"},
        {"usuario digitado sem direito",
         semDireito,
         QStringLiteral("Senha#Forte1"),
         false,
         "Usuário sem permissão para Liberar Romaneio"},
        {"senha vazia", comDireito, QString(), false, "Senha e usuário não combinam !"},
        {"aceito sem senha",
         semSenha,
         QStringLiteral("qualquer"),
         false,
         "Senha e usuário não combinam !"},
        {"com direito", comDireito.toLower(), QStringLiteral("Senha#Forte1"), true, nullptr},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        m_dialogs.clearRecords();
        // Registered again in each pass because the handler refers to the current case.
        m_dialogs.onModal(QStringLiteral("F_ExpedicaoLogin"), [&](QWidget *w) {
            auto *login = static_cast<TF_ExpedicaoLogin *>(w);
            EXPECT_EQ(login->Usuario->text(), sql(QStringLiteral("select session_user")).toString());
            login->Usuario->setText(c.usuario);
            // Setting the text from code moves no focus, so the handler for leaving the field is
            // called by hand.
            login->UsuarioExit();
            login->Senha->setText(c.senha);
            login->B_OK->Click();
            // A refused login leaves the window open, so it is cancelled to let the modal run end;
            // an accepted one has already closed it.
            if (login->isVisible())
                login->B_Cancela->Click();
            return ui::Result::None;
        });
        EXPECT_EQ(F->validarPedidosSemConsulta(), c.conectou);
        if (c.mensagem) {
            ASSERT_FALSE(m_dialogs.messages().isEmpty());
            EXPECT_EQ(m_dialogs.lastMessage().text, QString::fromUtf8(c.mensagem));
        } else {
            EXPECT_TRUE(m_dialogs.messages().isEmpty());
        }
    }
}

// Without the right on the session's own user the call aborts with an exception, unlike a refused
// login, which returns false. The empty list of modal runs proves that the window was never
// offered.
TEST_F(LiberacaoTest, AUserWithoutTheRightIsStoppedBeforeTheLogin)
{
    // A null right must be treated exactly like 0.
    for (const Value &libera : {Value(0), Value()}) {
        SCOPED_TRACE(libera.toString().toStdString());
        // Removes the row left by the previous pass or already present, so each value is tested on
        // a newly inserted row.
        sql(QStringLiteral("delete from nuvra_rh.funcionario where username = session_user"));
        direitoDaSessao(libera);
        m_dialogs.clearRecords();
        EXPECT_THROW(F->validarPedidosSemConsulta(), erp::Abort);
        EXPECT_EQ(m_dialogs.lastMessage().text,
                  QStringLiteral("Usuário sem permissão para Liberar Romaneio"));
        EXPECT_EQ(m_dialogs.lastMessage().icon, ui::Icon::Warning);
        EXPECT_TRUE(m_dialogs.modalRuns().isEmpty());
    }
}

} // namespace
} // namespace erp::test
