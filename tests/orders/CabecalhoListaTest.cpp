// The order list's part in the order header: the customer's registry letter with the rows it
// keeps, and the delivery-date limit of a posted header.

#include "PedidoFixture.h"

#include "../integrations/FakeManager.h"
#include "core/Error.h"
#include "db/Database.h"
#include "db/Query.h"
#include "integrations/U_SEFAZ.h"
#include "support/PlainPeerSettings.h"

#include <QDate>

namespace erp::test {
namespace {

// Used twice, when the fake manager is built and when SetUp writes the company's rows, so the two
// sides cannot drift apart.
const QString SenhaEdoc = QStringLiteral("edoc-secreta");
const QString CgcEmpresa = QStringLiteral("11222333000181");

// Runs the registry query against a fake manager on this machine. The company's rows point at the
// fake, each test sets the next reply with responde(), and the outcome is read as a letter plus
// row counts.
class SituacaoSefazTest : public PedidoTest
{
protected:
    SituacaoSefazTest()
        : manager({"edoc", SenhaEdoc.toStdString(), "GRUPO", CgcEmpresa.toStdString()})
    {}

    void SetUp() override
    {
        PedidoTest::SetUp();
        sql(QStringLiteral("UPDATE nuvra_fis.empresa SET cgc = $2 WHERE codigo_empresa = $1"),
            {c->empresa, CgcEmpresa});
        // The port comes from the manager, which is a member and so already built when SetUp runs.
        // The row has to be in place before the list is opened and asks anything.
        sql(QStringLiteral("INSERT INTO nuvra_nfe.parametros (codigo_empresa, edoc_host, "
                           "edoc_porta, edoc_grupo, edoc_usuario, edoc_senha) VALUES ($1, "
                           "'http://127.0.0.1', $2, 'GRUPO', 'edoc', $3)"),
            {c->empresa, manager.porta(), SenhaEdoc});
        abreLista();
        F_SEFAZ->IdHTTP1ReadTimeout = 3000;
    }

    /// A customer of his own CNPJ (written as the administrator; the list runs as the user).
    qint64 cliente(const QString &tipoPessoa)
    {
        c->comoAdministrador();
        // The unique key padded to 14 digits, so key 123 gives 00000000000123. The member is
        // overwritten by each call, so a check that uses cnpj must come before the next customer
        // is made.
        cnpj = QStringLiteral("%1").arg(uniqueKey(conn()), 14, 10, QLatin1Char('0'));
        const qint64 codigo = c->cliente(cnpj);
        sql(QStringLiteral("UPDATE nuvra_fin.cliente SET tipo_pessoa = $2, uf = 'SP' "
                           "WHERE codigo_cliente = $1"),
            {codigo, tipoPessoa});
        c->comoUsuario();
        return codigo;
    }

    int ocorrencias(qint64 cliente)
    {
        return int(sql(QStringLiteral("SELECT count(*) FROM nuvra_fin.ocorrencia_cliente "
                                      "WHERE codigo_cliente = $1"),
                       {cliente})
                       .toInt());
    }
    int bloqueios(qint64 cliente)
    {
        // The filter is part of the check: a block written with another type, reason, text or user
        // is not counted and shows up as 0.
        return int(
            sql(QStringLiteral("SELECT count(*) FROM nuvra_fin.historico_bloqueio_cliente "
                               "WHERE codigo_cliente = $1 AND tipo = 'B' AND tipo_motivo = 7 "
                               "AND motivo = 'NEGATIVADO - INATIVO NA SEFAZ' "
                               "AND usuario = CAST(session_user AS varchar)"),
                {cliente})
                .toInt());
    }

    // Members are built in order of declaration and destroyed in reverse, so these settings are in
    // force before the fake manager starts and until it is gone.
    PlainPeerSettings configuracao;
    FakeManager manager;
    QString cnpj;
};

TEST_F(SituacaoSefazTest, TheRegistryAnswerGivesTheLetterAndTheRowsKept)
{
    struct Caso
    {
        const char *nome;
        QString tipoPessoa;
        std::string corpo;
        int status;
        QString letra;
        // Requests that reach the manager, not orders. A natural person costs none, because the
        // answer is given without asking.
        int pedidos;
        int ocorrencias;
        int bloqueios;
    };
    // The block's second value decides between the two 111 replies: "1" gives H and no block, "2"
    // gives B and one block row. A reply without a block (259) still gives H and is kept as an
    // occurrence. A failed request (500) gives N and keeps nothing, so N means no answer was
    // obtained.
    const Caso casos[] = {
        {"pessoa física", QStringLiteral("F"), {}, 200, QStringLiteral("H"), 0, 0, 0},
        {"ativo",
         QStringLiteral("J"),
         RetornoSefaz("111", "Consulta cadastro com uma ocorrência", {BlocoSefaz("1", "1", "A")}),
         200,
         QStringLiteral("H"),
         1,
         1,
         0},
        {"não ativo",
         QStringLiteral("J"),
         RetornoSefaz("111", "Consulta cadastro com uma ocorrência", {BlocoSefaz("1", "2", "I")}),
         200,
         QStringLiteral("B"),
         1,
         1,
         1},
        {"outra resposta",
         QStringLiteral("J"),
         RetornoSefaz("259", "Rejeição: CNPJ da consulta não cadastrado"),
         200,
         QStringLiteral("H"),
         1,
         1,
         0},
        {"falha do gerenciador",
         QStringLiteral("J"),
         "erro interno",
         500,
         QStringLiteral("N"),
         1,
         0,
         0},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nome);
        const qint64 codigo = cliente(caso.tipoPessoa);
        manager.responde(caso.corpo, caso.status);
        // The manager's counter runs on through the cases, so each case compares the difference.
        const int antes = manager.pedidos();
        EXPECT_EQ(lista->ConsultaSituacaoSefazCliente(codigo, c->empresa), caso.letra);
        EXPECT_EQ(manager.pedidos() - antes, caso.pedidos);
        EXPECT_EQ(ocorrencias(codigo), caso.ocorrencias);
        EXPECT_EQ(bloqueios(codigo), caso.bloqueios);
        // For key 123 the text starts with 00000000000123, then the day as ddMMyyyy and ".xml". In
        // SQL a null in any joined column makes the whole text null, so a column left unset fails
        // this check too.
        if (caso.ocorrencias > 0) {
            // The reply kept as it came, under the CNPJ as stored and the day of the query.
            EXPECT_EQ(sql(QStringLiteral(
                              "SELECT nome_arquivo || '|' || arquivo || '|' || tipo_consulta "
                              "|| '|' || tipo_ocorrencia || '|' || historico "
                              "FROM nuvra_fin.ocorrencia_cliente WHERE codigo_cliente = $1"),
                          {codigo})
                          .toString(),
                      cnpj + QDate::currentDate().toString(QStringLiteral("ddMMyyyy"))
                          + QStringLiteral(".xml|") + QString::fromStdString(caso.corpo)
                          + QStringLiteral("|Z|0|Consulta Automática Sefaz"));
        }
    }
}

TEST_F(SituacaoSefazTest, TheRowsBelongToTheCallersTransaction)
{
    const qint64 codigo = cliente(QStringLiteral("J"));
    manager.responde(
        RetornoSefaz("111", "Consulta cadastro com uma ocorrência", {BlocoSefaz("1", "2", "I")}));
    // A save that fails after the check takes the rows with it.
    EXPECT_THROW(DataBase().transact([&] {
        // Inside the transaction both rows are visible to the same connection; this shows that
        // they were written before the throw removes them.
        EXPECT_EQ(lista->ConsultaSituacaoSefazCliente(codigo, c->empresa), QStringLiteral("B"));
        EXPECT_EQ(ocorrencias(codigo), 1);
        EXPECT_EQ(bloqueios(codigo), 1);
        // The exception leaves the lambda, transact() undoes the work and passes the error on,
        // which the enclosing EXPECT_THROW needs.
        throw Error(QStringLiteral("gravação recusada"));
    }),
                 Error);
    EXPECT_EQ(ocorrencias(codigo), 0);
    EXPECT_EQ(bloqueios(codigo), 0);
}

TEST_F(SituacaoSefazTest, AFailedWriteGivesNAndLeavesTheTransactionUsable)
{
    const qint64 codigo = cliente(QStringLiteral("J"));
    manager.responde(
        RetornoSefaz("111", "Consulta cadastro com uma ocorrência", {BlocoSefaz("1", "2", "I")}));
    // The block is refused after the occurrence went in: neither stays.
    c->comoAdministrador();
    // PostgreSQL also checks the rows already present when a constraint is added, so this needs a
    // table without tipo_motivo 7. From here on an insert with 7 is refused.
    sql(QStringLiteral("ALTER TABLE nuvra_fin.historico_bloqueio_cliente "
                       "ADD CONSTRAINT recusa_teste CHECK (tipo_motivo <> 7)"));
    c->comoUsuario();
    EXPECT_EQ(lista->ConsultaSituacaoSefazCliente(codigo, c->empresa), QStringLiteral("N"));
    EXPECT_EQ(ocorrencias(codigo), 0);
    // After a failed statement PostgreSQL refuses further ones until a rollback, at least to a
    // savepoint. This query passes only if the failed write was undone that way within the check.
    EXPECT_EQ(DataBase().exec(QStringLiteral("SELECT 1")).value(0, 0), Value(1));
}

// --- the delivery-date limit -------------------------------------------------------------------

class LimiteEntregaTest : public PedidoTest
{
protected:
    /// Refusal message of the limit (empty when the date passes).
    QString verifica(const QString &tipo, int dias, const QDate &emissao, const QDate &entrega)
    {
        c->comoAdministrador();
        sql(QStringLiteral("UPDATE nuvra_ven.parametros SET tipo_dias_maximo_entrega = $2, "
                           "dias_maximo_entrega = $3 WHERE codigo_empresa = $1"),
            {c->empresa, tipo, dias});
        TF_DigitacaoPedido &l = abreLista();
        // Closed and opened again so that the query holds the limit just written and not the row
        // it read before.
        l.Q_Parametros->close();
        l.Q_Parametros->open();
        // Messages pile up over the cases of one test, so the number before the call is the base
        // for "one more" or "none".
        const int antes = int(m_dialogs.messages().size());
        try {
            l.VerificaLimiteDataEntrega(Value(c->empresa), emissao, entrega);
        } catch (const Abort &) {
            // A refusal has two parts, one error message and then an Abort. Both are required
            // here, and the message text becomes the result.
            EXPECT_EQ(m_dialogs.messages().size(), antes + 1);
            EXPECT_EQ(m_dialogs.messages().last().icon, ui::Icon::Error);
            return m_dialogs.messages().last().text;
        }
        EXPECT_EQ(m_dialogs.messages().size(), antes);
        return {};
    }
};

TEST_F(LimiteEntregaTest, CalendarAndWorkingDays)
{
    // Friday, so the two ways of counting part at once: three calendar days end on Monday, while
    // three working days skip Saturday and Sunday and end on Wednesday.
    const QDate sexta(2031, 3, 14);
    const QString corridos = QStringLiteral(
        "Data de Entrega ultrapassou o limite permitido de 3 dias! Verificar o Parametro \"Dias "
        "Máximo Entrega\" nos cadastro de Parametro Comercial!");
    const QString uteis = QStringLiteral(
        "Data de Entrega ultrapassou o limite permitido de 3 dias úteis! Verificar o Parametro "
        "\"Dias Máximo Entrega\" nos cadastro de Parametro Comercial!");
    struct Caso
    {
        const char *nome;
        QString tipo;
        QDate entrega;
        QString mensagem;
    };
    // The limit day itself passes and the day after it is refused, at +3 and +4 for "C" and at +5
    // and +6 for "U". A delivery before the issue date or with no date gets the same text as one
    // that is too late.
    const Caso casos[] = {
        {"corridos no limite", QStringLiteral("C"), sexta.addDays(3), {}},
        {"corridos um dia depois", QStringLiteral("C"), sexta.addDays(4), corridos},
        // Friday + 3 working days is Wednesday.
        {"úteis no limite sobre o fim de semana", QStringLiteral("U"), sexta.addDays(5), {}},
        {"úteis um dia depois", QStringLiteral("U"), sexta.addDays(6), uteis},
        {"entrega antes da emissão", QStringLiteral("C"), sexta.addDays(-1), corridos},
        {"entrega antes da emissão, úteis", QStringLiteral("U"), sexta.addDays(-1), uteis},
        {"sem data de entrega", QStringLiteral("C"), QDate(), corridos},
        {"sem data de entrega, úteis", QStringLiteral("U"), QDate(), uteis},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nome);
        EXPECT_EQ(verifica(caso.tipo, 3, sexta, caso.entrega), caso.mensagem);
    }
}

} // namespace
} // namespace erp::test
